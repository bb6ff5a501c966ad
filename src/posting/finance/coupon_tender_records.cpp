/*
 * Writes one tender record per coupon line through the shared query QryInsereCupomFin.
 * ProcessaCupomFinalizadora handles the fiscal sale lines of CliCupomFinalizadoras, and
 * ProcessaCupomFinalizadoraNF handles the non-fiscal lines of CliCupomFinalizadorasNF. For each
 * line kept, the tender kind is first stored in the posting context. bindRegistro then fills every
 * parameter from the line and the per-coupon values of RegistroCupomFin, and insere commits the
 * row in its own write scope. A key conflict moves on to the next line, while other failures end
 * the pass over the lines.
 */
#include "posting/finance/coupon_tender_records.h"

#include <QVariant>
#include <cmath>

#include "common/dates.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/column_limits.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

constexpr int kVenda = 1110;
constexpr int kTroca = 148;
constexpr int kCheque = 2;
constexpr int kTrocoTesouraria = 7;

QString texto(const sql::RecordSet& linha, const char* coluna) {
  return linha.field(QString::fromLatin1(coluna)).asString();
}
QVariant valor(const sql::RecordSet& linha, const char* coluna) {
  return linha.field(QString::fromLatin1(coluna)).value();
}

// VAL_RECEB_FIN in cents rounded half to even. The cents are first taken to six places, so a
// value the POS wrote with two or three decimals is rounded as written, not as its nearest
// binary fraction.
double liquidoArredondado(double valorRecebFin) {
  // Example: 10.125 gives 1012.5 cents, a tie, and 1012 is even, so the result is 10.12. 10.135
  // gives 1013.5 and rounds up to 10.14.
  const double centavos = QString::number(valorRecebFin * 100.0, 'f', 6).toDouble();
  double inteiro = std::floor(centavos);
  const double fracao = centavos - inteiro;
  if (fracao > 0.5 || (fracao == 0.5 && std::fmod(inteiro, 2.0) != 0.0)) inteiro += 1.0;
  return inteiro / 100.0;
}

QString documentoCliente(const QString& codCliente) {
  // Zero-filled to 11 characters, or to 14 when the text is longer than 11.
  return common::PreencheZeros(codCliente, codCliente.size() > 11 ? 14 : 11);
}

// The customer typed at the register: a code of up to five characters; anything longer is a
// document, not a code. A register that recorded no customer gives 0.
qint64 codClienteFiscal(const QString& codCliente) {
  // Example: "123" gives 123, while an 11-digit document or a blank text gives 0.
  if (codCliente.size() > 5 || common::TiraBrancos(codCliente).isEmpty()) return 0;
  return NumeroOuFalha(codCliente);
}

// Only a text longer than six characters counts as a document. An empty, "0" or short code gives
// "0".
QString cpfCnpjFiscal(const QString& codCliente) {
  if (!codCliente.isEmpty() && codCliente != QLatin1String("0") && codCliente.size() > 6) {
    return documentoCliente(codCliente);
  }
  return QStringLiteral("0");
}

// Unlike the fiscal rule, any text other than empty or "0" is filled as a document. Those two are
// passed through unchanged.
QString cpfCnpjNaoFiscal(const QString& codCliente) {
  if (!codCliente.isEmpty() && codCliente != QLatin1String("0")) return documentoCliente(codCliente);
  return codCliente;
}

struct DocumentoBanco {
  QString documento;
  QVariant banco;
};

// The document number and bank of a line: a cheque's from its CMC-7 line, its TEF check or the
// bank typed at the register; any other tender's are the coupon number and the line's bank.
DocumentoBanco documentoBanco(const sql::RecordSet& linha, int tipoFin) {
  if (tipoFin != kCheque)
    return {QString::number(linha.field(QStringLiteral("NUM_CUPOM")).asInt64()), valor(linha, "NUM_BANCO")};
  // Unlike regrasCheque, a non-blank CMC-7 line wins here over a TEF bank.
  const QString cmc7 = texto(linha, "NUM_CMC7");
  if (!common::TiraBrancos(cmc7).isEmpty()) {
    const QString digitos = common::SomenteNumeros(cmc7);
    return {digitos.mid(11, 6), NumeroOuFalha(digitos.left(3))};
  }
  const QString bancoTef = texto(linha, "NUM_BANCO_TEF");
  // This test does not trim, so a TEF bank of spaces still counts. The TEF cheque number is kept
  // as read, not reduced to digits.
  if (!bancoTef.isEmpty()) {
    return {texto(linha, "NUM_CHEQUE_TEF"), NumeroOuFalha(common::SomenteNumeros(bancoTef).left(3))};
  }
  // Typed bank, or none at all: the line's own cheque number and bank, never another line's.
  return {texto(linha, "NUM_CHEQUE"), valor(linha, "NUM_BANCO")};
}

QVariant vencimentoCheque(const sql::RecordSet& linha) {
  const sql::Field campo = linha.field(QStringLiteral("DTA_VENCIMENTO_CHEQUE"));
  // Null, invalid and non-positive dates all bind a null of date type, so the parameter keeps its
  // type while empty.
  if (campo.isNull()) return QVariant(QMetaType(QMetaType::QDate));
  const QDateTime data = campo.asDateTime();
  if (!data.isValid() || common::toDayCount(data) <= 0) return QVariant(QMetaType(QMetaType::QDate));
  return data.date();
}

// QryBuscaVendedor: the salesperson of the coupon's items, 0 when none.
int vendedorDoCupom(pass::PassContext& ctx) {
  const pass::CouponKey& cupom = ctx.cupomAtual();
  sql::Query QryBuscaVendedor = ctx.pos.query(QStringLiteral("QryBuscaVendedor"));
  QryBuscaVendedor.setSql(QStringLiteral(
      "SELECT ZAN_M03.M03AM AS COD_VENDEDOR FROM ZAN_M03 WHERE ZAN_M03.M00ZA = :CodLoja and ZAN_M03.M00AF = "
      ":DataProc and ZAN_M03.M00AC = :Pdv and ZAN_M03.M00AD = :NroCupom GROUP BY ZAN_M03.M03AM"));
  QryBuscaVendedor.setParam(QStringLiteral("CodLoja"), cupom.loja);
  QryBuscaVendedor.setParam(QStringLiteral("DataProc"), cupom.dataProc);
  QryBuscaVendedor.setParam(QStringLiteral("Pdv"), cupom.pdv);
  QryBuscaVendedor.setParam(QStringLiteral("NroCupom"), cupom.cupom);
  QryBuscaVendedor.open();
  // GROUP BY gives one row per salesperson and only the first is read, so a coupon with several
  // salespeople gets whichever row comes first.
  return QryBuscaVendedor.isEmpty() ? 0 : QryBuscaVendedor.field(QStringLiteral("COD_VENDEDOR")).asInteger();
}

int lojaDoCupom(pass::PassContext& ctx) { return ctx.cupomAtual().loja; }

// The tender kind of a line, kept in the posting context as the kind being posted.
int tipoDaLinha(pass::PassContext& ctx, pass::FinancialPostingContext& fin, const sql::RecordSet& linha) {
  // Each call overwrites tenderKey and tenderKind, so after a pass they hold the last line read,
  // including a line that was then skipped.
  fin.tenderKey = ChaveFinalizadora(linha.field(QStringLiteral("COD_FINALIZADORA")).asInt64());
  fin.tenderKind = RetornaTipoFin(ctx, fin.tenderKey, lojaDoCupom(ctx));
  return fin.tenderKind;
}

using Proprios = RegistroCupomFin;

void bindRegistro(pass::PassContext& ctx, sql::Query& qry, const sql::RecordSet& linha, int tipoFin,
                  const Proprios& p, int tipoTroco) {
  // With change of kind 7, no change is written and the net value is the received one instead of
  // the rounded VAL_RECEB_FIN.
  const bool trocoNaTesouraria = tipoTroco == kTrocoTesouraria;
  const double recebido = linha.field(QStringLiteral("VAL_RECEBIDO")).asFloat();
  const DocumentoBanco docBanco = documentoBanco(linha, tipoFin);
  const auto p_ = [&qry](const char* nome, const QVariant& v) { qry.setParam(QString::fromLatin1(nome), v); };
  p_("COD_LOJA", valor(linha, "COD_LOJA"));
  p_("DTA_VENDA", linha.field(QStringLiteral("DATAPROC")).asDateTime().date());
  p_("NUM_CUPOM_FISCAL", p.numCupomFiscal);
  p_("NUM_PDV", valor(linha, "NUM_PDV"));
  p_("COD_OPERADOR", valor(linha, "COD_OPERADOR"));
  p_("COD_CLIENTE", p.codCliente);
  p_("NUM_CPF_CNPJ", p.cpfCnpj);
  p_("VAL_RECEBIDO", recebido);
  p_("VAL_TROCO", trocoNaTesouraria ? 0.0 : linha.field(QStringLiteral("VAL_TROCO")).asFloat());
  p_("COD_TIPO", p.codTipo);
  p_("HORA_MOV", HoraMovimento(linha.field(QStringLiteral("HORA_MOV")).asInt64()));
  p_("NUM_SEQ_FIN", valor(linha, "SEQUENCIAL"));
  p_("COD_FINALIZADORA", valor(linha, "COD_FINALIZADORA"));
  p_("VAL_LIQUIDO", trocoNaTesouraria
                        ? recebido
                        : liquidoArredondado(linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat()));
  p_("NUM_DOCTO", docBanco.documento);
  p_("COD_BANCO", docBanco.banco);
  p_("COD_BARRA", texto(linha, "NUM_CMC7"));
  p_("NUM_PARCELA", 1);
  p_("QTD_PARCELA", 1);
  p_("COD_SUPERVISOR", valor(linha, "COD_SUPERVISOR"));
  p_("NUM_NSU_SITEF", texto(linha, "NUM_NSU_SITEF"));
  const int bin = linha.field(QStringLiteral("NUM_BIN_SITEF")).asInteger();
  // BIN values below 1 are written as 0.
  p_("NUM_BIN_TEF", bin >= 1 ? bin : 0);
  p_("DTA_VENCIMENTO_CHEQUE", vencimentoCheque(linha));
  p_("COD_VENDEDOR", p.vendedor);
  p_("NUM_CPF_NFX", p.cpfNfx);
  if (trocoNaTesouraria && p.naoFiscal) {
    ctx.debug.ModoDepuracao(QStringLiteral("1 - VAL_LIQUIDO PROCESSANDO CUPOM FINALIZADORA Op. Não Fiscal:") +
                            QString::number(recebido));
  }
}

void insere(pass::PassContext& ctx, sql::Query& qry) {
  pass::AjustaTextos(ctx, qry);
  // The scope commits only when execSql returns, so a throw reaches the caller's handler
  // uncommitted.
  sql::WriteScope escrita = ctx.erp.writeScope();
  qry.execSql();
  escrita.commit();
}

void registraFalha(pass::PassContext& ctx, const pass::FinancialPostingContext& fin,
                   const sql::RecordSet& linha, const std::exception& e) {
  ctx.recorder.HandleError(
      {.loja = linha.field(QStringLiteral("COD_LOJA")).asInteger(),
       .data = linha.field(QStringLiteral("DATAPROC")).asDateTime(),
       .pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger(),
       .cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger(),
       .titulo = QStringLiteral("ERRO AO INCLUIR TAB_CUPOM_FINALIZADORA ") + pass::errorClassName(e),
       .texto = fin.stepLabel,
       .mensagem = pass::errorText(e)});
}

void bindRegistro(pass::PassContext& ctx, sql::Query& qry, const sql::RecordSet& linha, int tipoFin,
                  const Proprios& p) {
  // The change kind comes from COD_FINALIZADORA_TROCO, resolved with the coupon's store.
  bindRegistro(
      ctx, qry, linha, tipoFin, p,
      RetornaTipoFin(ctx, ChaveFinalizadora(linha.field(QStringLiteral("COD_FINALIZADORA_TROCO")).asInt64()),
                     lojaDoCupom(ctx)));
}

}  // namespace

void BindRegistroCupomFin(pass::PassContext& ctx, sql::Query& qry, const sql::RecordSet& linha, int tipoFin,
                          int tipoTroco, const RegistroCupomFin& registro) {
  bindRegistro(ctx, qry, linha, tipoFin, registro, tipoTroco);
}
int VendedorDoCupom(pass::PassContext& ctx) { return vendedorDoCupom(ctx); }
qint64 CodClienteFiscal(const QString& codCliente) { return codClienteFiscal(codCliente); }
QString CpfCnpjFiscal(const QString& codCliente) { return cpfCnpjFiscal(codCliente); }

void ProcessaCupomFinalizadora(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  sql::RecordSet& linhas = ctx.queries.CliCupomFinalizadoras();
  // With no lines, nothing is written and the step label is left as it was.
  if (linhas.isEmpty()) return;
  ctx.debug.ModoDepuracao(QStringLiteral("Inicio Cupom Finalizadora"));
  DefineEtapa(ctx, fin, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA!"));
  for (linhas.first(); !linhas.eof(); linhas.next()) {
    try {
      if (linhas.field(QStringLiteral("VAL_RECEBIDO")).asFloat() == 0) continue;
      ctx.debug.ModoDepuracao(QStringLiteral("2 - Cupom Finalizadora"));
      int funcao = linhas.field(QStringLiteral("NUM_FUNCAO")).asInteger();
      // A positive mapping replaces the function, and 1111 to 1114 then count as the sale. Unlike
      // tipoMovimentoDaFuncao, 1506 and 1509 are not sales here.
      const int tipoPdv = TipoMovimentoPdv(ctx.erp, funcao);
      if (tipoPdv > 0) funcao = tipoPdv;
      if (funcao >= 1111 && funcao <= 1114) funcao = kVenda;
      const int tipoFin = tipoDaLinha(ctx, fin, linhas);
      if (funcao != kVenda) continue;

      const QString codCliente = texto(linhas, "COD_CLIENTE");
      const sql::RecordSet& nfx = ctx.queries.CliVerificaNFx();
      Proprios p;
      p.numCupomFiscal = valor(linhas, "NUM_CUPOM");
      // A fiscal record carries a customer code only for short codes, a document only past six
      // characters, and the CPF of CliVerificaNFx's current record when it has one.
      p.codCliente = codClienteFiscal(codCliente);
      p.cpfCnpj = cpfCnpjFiscal(codCliente);
      p.codTipo = kVenda;
      p.vendedor = vendedorDoCupom(ctx);
      p.cpfNfx = nfx.isEmpty() ? QString() : nfx.field(QStringLiteral("NUM_CPF")).asString();
      sql::Query& qry = ctx.queries.QryInsereCupomFin;
      bindRegistro(ctx, qry, linhas, tipoFin, p);
      ctx.debug.ModoDepuracao(QStringLiteral("18 - Cupom Finalizadora"));
      insere(ctx, qry);
      ctx.debug.ModoDepuracao(QStringLiteral("19 - Cupom Finalizadora"));
    } catch (const std::exception& e) {
      const QString erro = pass::errorText(e);
      ctx.debug.ModoDepuracao(QStringLiteral("20 - Cupom Finalizadora, ERRO :") + erro);
      // This line's record is there already: the coupon was posted before, perhaps by a run
      // cut off after this line, so the lines after it may still be missing.
      if (erro.contains(QLatin1String("PK_TAB_CUPOM_FINALIZADORA"))) continue;
      // Refused by another rule of the table: expected, not recorded.
      if (!erro.contains(QLatin1String("TAB_CUPOM_FINALIZADORA"))) registraFalha(ctx, fin, linhas, e);
      // Any failure other than a key conflict ends the pass, so the coupon's remaining lines are
      // not written in this run.
      return;
    }
  }
}

void ProcessaCupomFinalizadoraNF(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  sql::RecordSet& linhas = ctx.queries.CliCupomFinalizadorasNF();
  if (linhas.isEmpty()) return;
  DefineEtapa(ctx, fin, QStringLiteral("PROCESSANDO CUPOM FINALIZADORA Op. Não Fiscal!"));
  for (linhas.first(); !linhas.eof(); linhas.next()) {
    try {
      const int tipoFin = tipoDaLinha(ctx, fin, linhas);
      const int funcaoPos = linhas.field(QStringLiteral("NUM_FUNCAO")).asInteger();
      // The part of an exchange or of a treasury-only tender that went back out.
      if (linhas.field(QStringLiteral("VAL_RECEB_FIN")).asFloat() < 0 &&
          (funcaoPos == kTroca || tipoFin == kTrocoTesouraria)) {
        continue;
      }
      int funcao = funcaoPos;
      // Functions 148, 1506 and 1509 count as sales here, and 500 to 509 are kept as well. The raw
      // function is tested, not its ERP mapping.
      if (funcao == kTroca || funcao == 1506 || funcao == 1509) funcao = kVenda;
      if (funcao != kVenda && (funcao < 500 || funcao > 509)) continue;

      Proprios p;
      // An exchange records the number of the reversed coupon instead of its own.
      p.numCupomFiscal =
          funcaoPos == kTroca ? valor(linhas, "NUM_CUPOM_ESTORNO") : valor(linhas, "NUM_CUPOM");
      p.codCliente = 0;
      p.cpfCnpj = cpfCnpjNaoFiscal(texto(linhas, "COD_CLIENTE"));
      // COD_TIPO is the ERP mapping of the adjusted function, so an exchange takes the mapping of
      // 1110.
      p.codTipo = TipoMovimentoPdv(ctx.erp, funcao);
      p.vendedor = 0;
      p.cpfNfx = QStringLiteral("0");
      p.naoFiscal = true;
      sql::Query& qry = ctx.queries.QryInsereCupomFin;
      bindRegistro(ctx, qry, linhas, tipoFin, p);
      ctx.debug.ModoDepuracao(QStringLiteral("Antes CliCupomFinalizadorasNF"));
      insere(ctx, qry);
      ctx.debug.ModoDepuracao(QStringLiteral("Depois CliCupomFinalizadorasNF"));
    } catch (const std::exception& e) {
      // Already there (see the fiscal lines): the next lines may still be missing.
      if (pass::errorText(e).contains(QLatin1String("PK_TAB_CUPOM_FINALIZADORA"))) continue;
      // Unlike the fiscal pass, every other failure is recorded before the pass ends.
      registraFalha(ctx, fin, linhas, e);
      return;
    }
  }
}

}  // namespace pulso::posting
