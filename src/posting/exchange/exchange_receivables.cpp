/*
 * Rewrites the financial records of an exchanged coupon's tender lines. Lines whose kind is 0, 5
 * or 7 each become one movement in TAB_CAIXA_MOV_TEMP; lines of any other kind each become one
 * single-instalment receivable in TAB_FLUXO, built column by column with Insercao. PreparaFinTroca
 * must run over the lines first, calling CalculaClienteRecebimento on each. ProcessaFinTroca then
 * walks the lines and sets fin.tenderKey, tenderKind and entityCode for each one, and tesouraria
 * and recebivel read those fields. A failure that has to undo the exchange is thrown as
 * TrocaNaoProcessada; the warnings that leave the exchange standing are collected in avisos for
 * the caller.
 */
#include <QVariant>
#include <utility>
#include <vector>

#include "common/documents.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/exchange/tender_exchange.h"
#include "posting/finance/analytic_receivables.h"
#include "posting/finance/customers.h"
#include "posting/finance/due_dates.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Movement type written as COD_TIPO on every treasury row and receivable this file inserts, and
// the number named in the warning when the ERP lacks it.
constexpr int kVenda = 1110;

// Tender kinds whose lines go only to the treasury table and never get a receivable.
bool soTesouraria(int tipo) { return tipo == 0 || tipo == 5 || tipo == 7; }
// Kinds whose receivable takes the coupon number as NUM_DOCTO, and whose due date can come from
// the customer's grace period; 3 and 4 also get an agreement code.
bool cartaoOuConvenio(int tipo) { return tipo == 1 || tipo == 3 || tipo == 4; }

// Column readers by Latin-1 name: texto gives the text form of a column, and valor gives its raw
// value, which is bound as it is.
QString texto(const sql::RecordSet& l, const char* c) { return l.field(QString::fromLatin1(c)).asString(); }
QVariant valor(const sql::RecordSet& l, const char* c) { return l.field(QString::fromLatin1(c)).value(); }

// "Given": not empty and not the text 0.
bool informado(const QString& t) { return !t.isEmpty() && t != QLatin1String("0"); }

// An INSERT built column by column: bound values, and the three literals.
class Insercao {
 public:
  // Binds the value under a parameter named after the column itself, so COD_LOJA is written as
  // :COD_LOJA in the VALUES list.
  void valor(const QString& coluna, const QVariant& v) {
    colunas_.emplace_back(coluna, QStringLiteral(":") + coluna);
    valores_.emplace_back(coluna, v);
  }
  // The text goes into VALUES exactly as given. A string literal must carry its own quotes, as
  // FLG_LEITURA_VDA does with 'S', while "1" and "3" are written as numbers.
  void literal(const QString& coluna, const QString& v) { colunas_.emplace_back(coluna, v); }
  // Columns keep the order in which they were added. For example, valor("COD_LOJA", 5) followed by
  // literal("TIPO_CONTA", "1") gives INSERT INTO T (COD_LOJA, TIPO_CONTA) VALUES (:COD_LOJA, 1),
  // and only after that is 5 bound to COD_LOJA.
  void executa(db::ErpDataModule& erp, const QString& tabela) {
    QStringList nomes, marcas;
    for (const auto& [c, m] : colunas_) {
      nomes << c;
      marcas << m;
    }
    sql::Query q = erp.query();
    q.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(tabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
    for (const auto& [c, v] : valores_) q.setParam(c, v);
    q.execSql();
  }

 private:
  // Every column with its VALUES mark, in the order of the INSERT.
  std::vector<std::pair<QString, QString>> colunas_;
  // Only the bound columns, with their values; literal columns have no entry here.
  std::vector<std::pair<QString, QVariant>> valores_;
};

// The bank of a cheque: the number when TAB_BANCO has it, 999 when not.
qint64 bancoConsultado(pass::PassContext& ctx, qint64 banco) {
  return BancoCadastrado(ctx.erp, banco) ? banco : 999;
}

// The cheque columns of an exchange receivable, by the preference "Leitura de cheque por
// CMC7 ?". The bank is read from the first three digits of the CMC-7 line; a cheque whose
// line has no digits takes them from the TEF bank text, and with no digits there either it is
// written of an unknown bank (999) instead of stopping the rewrite of the coupon's tenders.
void regrasChequeTroca(pass::PassContext& ctx, const sql::RecordSet& l, Insercao& ins) {
  const QString cmc7 = texto(l, "NUM_CMC7");
  const QString digitos = common::SomenteNumeros(cmc7);
  const QString bancoTef = texto(l, "NUM_BANCO_TEF");
  // The first three CMC-7 digits are preferred even when the TEF bank text is set. For example,
  // digits "341..." give 341 if TAB_BANCO has it, otherwise 999. With no digits there, the TEF
  // text's digits are used; with none at all, the result is 999 without a lookup.
  const auto candidato = [&]() -> qint64 {
    QString d = digitos.left(3);
    if (d.isEmpty()) d = common::SomenteNumeros(bancoTef).left(3);
    return d.isEmpty() ? 999 : bancoConsultado(ctx, d.toLongLong());
  };
  QVariant documento;
  QVariant banco;
  // With the preference on, only the CMC-7 line counts. When that line is empty or "0", both the
  // document and the bank stay unset and are written as nulls.
  if (ctx.leChequeCMC7 && ctx.leChequeCMC7()) {
    if (informado(cmc7)) {
      // The document number is the 12th to 17th digits of the CMC-7 line.
      documento = digitos.mid(11, 6);
      banco = candidato();
    }
  } else {
    // From here on, each later assignment overrides an earlier one. For the document, a given
    // NUM_CHEQUE wins over the CMC-7 line, which wins over NUM_CHEQUE_TEF; whenever the CMC-7 line
    // has any non-blank text, its digits 12 to 17 are taken instead. For the bank, a given TEF
    // bank text wins over NUM_BANCO, which wins over the CMC-7 line.
    const QString cheque = texto(l, "NUM_CHEQUE");
    const bool temLinha = !common::TiraBrancos(cmc7).isEmpty();
    if (informado(texto(l, "NUM_CHEQUE_TEF"))) {
      documento = temLinha ? digitos.mid(11, 6) : informado(cheque) ? cheque : texto(l, "NUM_CHEQUE_TEF");
    }
    if (informado(cmc7)) documento = digitos.mid(11, 6);
    if (informado(cheque)) documento = temLinha ? digitos.mid(11, 6) : cheque;
    if (informado(cmc7)) banco = candidato();
    const int numBanco = l.field(QStringLiteral("NUM_BANCO")).asInteger();
    if (numBanco != 0) banco = bancoConsultado(ctx, numBanco);
    if (informado(bancoTef)) banco = candidato();
  }
  // An unset value is bound as a typed null, so the parameter still has a type.
  ins.valor(QStringLiteral("NUM_DOCTO"),
            documento.isValid() ? documento : QVariant(QMetaType(QMetaType::QString)));
  ins.valor(QStringLiteral("COD_BANCO"), banco.isValid() ? banco : QVariant(QMetaType(QMetaType::LongLong)));
  ins.valor(QStringLiteral("COD_BARRA"), digitos);
  // 'S' whenever the CMC-7 text is non-empty, even if it holds only blanks or "0".
  ins.valor(QStringLiteral("FLG_ACEITE"), cmc7.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"));
  ins.valor(QStringLiteral("TIPO_ACEITE"), 4);
}

struct DadosLoja {
  QString nome;
  QString cgc;
};
// Name and CGC of a store, read from TAB_LOJA; used as the partner of a card receivable.
DadosLoja dadosDaLoja(pass::PassContext& ctx, int loja) {
  sql::Query q = ctx.erp.query(QStringLiteral("QryDadosdaLoja"));
  q.setSql(
      QStringLiteral("SELECT TAB_LOJA.des_loja, TAB_LOJA.num_cgc from TAB_LOJA WHERE COD_LOJA = :COD_LOJA"));
  q.setParam(QStringLiteral("COD_LOJA"), loja);
  q.open();
  return {q.field(QStringLiteral("DES_LOJA")).asString(), q.field(QStringLiteral("NUM_CGC")).asString()};
}

// One treasury movement per line, with NUM_SEQ 1, status 'S', the line's VAL_RECEB_FIN as its
// value and the exchange's observation. The date comes from DATAPROC and the time from
// HoraMovimento of HORA_MOV.
void tesouraria(pass::PassContext& ctx, const pass::FinancialPostingContext& fin, const sql::RecordSet& l,
                const QString& obs, QList<log::Occurrence>& avisos) {
  sql::Query q = ctx.erp.query();
  q.setSql(QStringLiteral(
      "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, COD_ENTIDADE, "
      "COD_TIPO, "
      "STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_SEQ, NUM_CUPOM_FISCAL, DES_OBS, NUM_TIPO_TROCO) VALUES "
      "(:COD_LOJA, :CODCAIXA, :DTAMOV, :HRAMOV, :CODOPER, :CODENT, :CODTPO, 'S', :VALORMOV, 'S', :NUM_SEQ, "
      ":NUM_CUPOM_FISCAL, :DES_OBS, :NUM_TIPO_TROCO)"));
  q.setParam(QStringLiteral("COD_LOJA"), valor(l, "COD_LOJA"));
  q.setParam(QStringLiteral("CODCAIXA"), valor(l, "NUM_PDV"));
  q.setParam(QStringLiteral("DTAMOV"), l.field(QStringLiteral("DATAPROC")).asDateTime().date());
  q.setParam(QStringLiteral("HRAMOV"), HoraMovimento(l.field(QStringLiteral("HORA_MOV")).asInt64()));
  q.setParam(QStringLiteral("CODOPER"), valor(l, "COD_OPERADOR"));
  q.setParam(QStringLiteral("CODENT"), fin.entityCode);
  q.setParam(QStringLiteral("CODTPO"), kVenda);
  q.setParam(QStringLiteral("VALORMOV"), l.field(QStringLiteral("VAL_RECEB_FIN")).asFloat());
  q.setParam(QStringLiteral("NUM_SEQ"), 1);
  q.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), valor(l, "NUM_CUPOM"));
  q.setParam(QStringLiteral("DES_OBS"), obs);
  q.setParam(QStringLiteral("NUM_TIPO_TROCO"), 0);
  try {
    q.execSql();
  } catch (const std::exception& e) {
    const QString erro = pass::errorText(e);
    log::Occurrence o{.loja = l.field(QStringLiteral("COD_LOJA")).asInteger(),
                      .data = l.field(QStringLiteral("DATAPROC")).asDateTime(),
                      .pdv = l.field(QStringLiteral("NUM_PDV")).asInteger(),
                      .cupom = l.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                      .titulo = QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + pass::errorClassName(e),
                      .texto = fin.stepLabel + QStringLiteral(" - VALOR: ") +
                               FormataValor(l.field(QStringLiteral("VAL_RECEB_FIN")).asFloat()),
                      .mensagem = erro};
    // A register operator or a movement type the ERP lacks: warned, the rest of the exchange
    // stands, as a sale's treasury movement refused for the same reason.
    if (erro.contains(QLatin1String("FK_TAB_CAIXA_MOV_TEMP_2")) ||
        erro.contains(QLatin1String("FK_TAB_CAIXA_MOV_TEMP_4"))) {
      // The warning names whichever of the two constraints was hit: the operator code for _2, or
      // the movement type for _4.
      o.sql = erro.contains(QLatin1String("FK_TAB_CAIXA_MOV_TEMP_2"))
                  ? QStringLiteral("OPERADOR:  (") + texto(l, "COD_OPERADOR") +
                        QStringLiteral(") NÃO CADASTRADO NO I-NORTICA")
                  : QStringLiteral("TIPO DE MOVIMENTO:  (") + QString::number(kVenda) +
                        QStringLiteral(") NÃO CADASTRADO NO I-NORTICA");
      o.tipo = log::kAvisoPulso;
      o.verificaConexao = false;
      avisos.append(o);
      return;
    }
    // Any other failure undoes the whole exchange, carrying the occurrence built above.
    throw TrocaNaoProcessada(erro, o);
  }
}

// A single-instalment receivable (instalment 1 of 1), whose parcel, treasury and invoice-total
// values are all the line's VAL_RECEB_FIN, and whose emission and entry dates are both the sale
// date.
void recebivel(pass::PassContext& ctx, pass::FinancialPostingContext& fin, const sql::RecordSet& l,
               const sql::RecordSet& entidade, const QString& obs) {
  const int tipo = fin.tenderKind;
  const int loja = l.field(QStringLiteral("COD_LOJA")).asInteger();
  const int codCliente = l.field(QStringLiteral("CODCLI_NORTICA")).asInteger();
  const QDate dataVenda = l.field(QStringLiteral("DATAPROC")).asDateTime().date();
  const double valorFin = l.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();
  // The condition is read once and is used both for NUM_CONDICAO/COD_CONDICAO and for the due date
  // below.
  const receivable::Condicao cond = receivable::condicaoDoCliente(ctx, codCliente, entidade, fin.entityCode);

  Insercao ins;
  ins.valor(QStringLiteral("COD_LOJA"), loja);
  ins.literal(QStringLiteral("TIPO_CONTA"), QStringLiteral("1"));
  ins.literal(QStringLiteral("TIPO_PARCEIRO"), tipo == 1 ? QStringLiteral("3") : QStringLiteral("0"));
  // For a card, the partner is the store itself (TIPO_PARCEIRO 3, with the store's name and CGC
  // and an empty holder). For any other kind it is the customer CODCLI_NORTICA, whose NOME and
  // NUMCGC fill both partner and holder.
  if (tipo == 1) {
    const DadosLoja dl = dadosDaLoja(ctx, loja);
    ins.valor(QStringLiteral("COD_PARCEIRO"), loja);
    ins.valor(QStringLiteral("DES_PARCEIRO"), dl.nome);
    ins.valor(QStringLiteral("NUM_CGC_CPF"), dl.cgc);
    ins.valor(QStringLiteral("NUM_CGC_CPF_TITULAR"), QString(u""_qs));
    ins.valor(QStringLiteral("DES_TITULAR"), QString(u""_qs));
  } else {
    ins.valor(QStringLiteral("COD_PARCEIRO"), codCliente);
    ins.valor(QStringLiteral("DES_PARCEIRO"), texto(l, "NOME"));
    ins.valor(QStringLiteral("NUM_CGC_CPF"), texto(l, "NUMCGC"));
    ins.valor(QStringLiteral("NUM_CGC_CPF_TITULAR"), texto(l, "NUMCGC"));
    ins.valor(QStringLiteral("DES_TITULAR"), texto(l, "NOME"));
  }
  ins.valor(QStringLiteral("COD_ENTIDADE"), fin.entityCode);
  ins.valor(QStringLiteral("DTA_EMISSAO"), dataVenda);
  ins.valor(QStringLiteral("DTA_ENTRADA"), dataVenda);
  ins.valor(QStringLiteral("NUM_PEDIDO"), 0);
  // Kinds 1, 3 and 4 take the coupon number as NUM_DOCTO, and cheques take the columns of
  // regrasChequeTroca; any other kind that reaches this point gets neither.
  if (cartaoOuConvenio(tipo)) {
    ins.valor(QStringLiteral("NUM_DOCTO"), QString::number(l.field(QStringLiteral("NUM_CUPOM")).asInt64()));
  } else if (tipo == 2) {
    regrasChequeTroca(ctx, l, ins);
  }
  if (tipo == 3 || tipo == 4) ins.valor(QStringLiteral("COD_CONVENIO"), RetornaCodConv(ctx, codCliente));
  ins.valor(QStringLiteral("NUM_PDV"), valor(l, "NUM_PDV"));
  ins.valor(QStringLiteral("NUM_CUPOM_FISCAL"), valor(l, "NUM_CUPOM"));
  ins.valor(QStringLiteral("NUM_CONDICAO"), cond.numero);
  ins.valor(QStringLiteral("COD_CONDICAO"), cond.codigo);
  ins.valor(QStringLiteral("COD_CATEGORIA"), entidade.field(QStringLiteral("COD_CATEGORIA")).value());
  ins.valor(QStringLiteral("COD_SUBCATEGORIA"), entidade.field(QStringLiteral("COD_SUBCATEGORIA")).value());
  ins.valor(QStringLiteral("COD_BANCO_PGTO"), entidade.field(QStringLiteral("COD_BANCO")).value());
  ins.valor(QStringLiteral("DES_CC"), entidade.field(QStringLiteral("DES_CC")).value());
  // Only kinds 1 to 4 get a due date. The condition's date is computed inside a lambda so that it
  // is only computed when it is needed.
  if (cartaoOuConvenio(tipo) || tipo == 2) {
    const auto vencimentoCondicao = [&] {
      return CalculaVencimento(ctx.erp, cond.numero, cond.codigo, cond.diaBase, dataVenda);
    };
    QDate vencimento;
    // A card or agreement under the customer's own condition gets the grace period applied over
    // the condition's date. Otherwise a line with a deposit date uses it (this always holds for a
    // cheque that has one), and the condition's date is the last resort.
    if (cartaoOuConvenio(tipo) && cond.doCliente) {
      vencimento = CalculaCarencia(ctx.erp, ctx.recorder, vencimentoCondicao(), dataVenda, cond.numero,
                                   fin.entityCode);
    } else if (receivable::temData(valor(l, "DATADEP"))) {
      vencimento = l.field(QStringLiteral("DATADEP")).asDate();
    } else {
      vencimento = vencimentoCondicao();
    }
    ins.valor(QStringLiteral("DTA_VENCIMENTO"), vencimento);
  }
  ins.valor(QStringLiteral("VAL_PARCELA"), valorFin);
  ins.valor(QStringLiteral("NUM_PARCELA"), 1);
  ins.valor(QStringLiteral("QTD_PARCELA"), 1);
  // Quoted here because literal writes the text as it stands.
  ins.literal(QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("'S'"));
  ins.valor(QStringLiteral("HRA_MOV"), HoraMovimento(l.field(QStringLiteral("HORA_MOV")).asInt64()));
  ins.valor(QStringLiteral("DES_OBSERVACAO"), obs);
  ins.valor(QStringLiteral("VAL_TESOURARIA"), valorFin);
  ins.valor(QStringLiteral("VAL_TOTAL_NF"), valorFin);
  if (tipo == 1) {
    // Pairs of (TAB_FLUXO column, POS line column); each card receivable copies the line's SiTef
    // fields under the ERP's TEF names.
    const char* tef[][2] = {{"COD_BANDEIRA_TEF", "BAND_SITEF"},
                            {"COD_AUTORIZACAO_TEF", "AUTOR_SITEF"},
                            {"NUM_BIN_TEF", "NUM_BIM_SITEF"},
                            {"NUM_NSU_HOST_TEF", "NUM_NSU_HOST"},
                            {"NUM_NSU_SITEF", "NUM_AUT_SITEF"},
                            {"COD_INSTITUICAO_TEF", "REDE_SITEF"},
                            {"COD_ESTABELECIMENTO_TEF", "COD_ESTAB_SITEF"},
                            {"COD_TRANSACAO_TEF", "COD_TRANS_SITEF"},
                            {"COD_ADMINISTRADORA_TEF", "COD_ADMINISTRADORA_TEF"}};
    for (const auto& [coluna, origem] : tef) ins.valor(QString::fromLatin1(coluna), valor(l, origem));
  }
  // NUM_SEQ_FIN is the line's SEQUENCIAL.
  ins.valor(QStringLiteral("NUM_SEQ_FIN"), valor(l, "SEQUENCIAL"));
  ins.valor(QStringLiteral("COD_OPERADOR"), valor(l, "COD_OPERADOR"));
  ins.valor(QStringLiteral("COD_TIPO"), kVenda);
  try {
    ins.executa(ctx.erp, QStringLiteral("TAB_FLUXO"));
  } catch (const std::exception& e) {
    const QString erro = pass::errorText(e);
    std::optional<log::Occurrence> o;
    const QString quantia = QStringLiteral(" - VALOR: ") + FormataValor(valorFin);
    // For the occurrence text: the masked CPF/CNPJ of the POS customer code.
    const QString cpf = common::MascaraCPF(texto(l, "COD_CLIENTE"));
    QString titulo, corpo;
    if (tipo == 2) {
      titulo = QStringLiteral("ERRO AO INCLUIR FINANCEIRO TROCA FINALIZADORA ");
      corpo = fin.stepLabel + QStringLiteral(" CPF/CNPJ: ") + cpf + QStringLiteral(" - Nr.Cheque: ") +
              texto(l, "NUM_CHEQUE") + quantia;
    } else if (tipo == 3 || tipo == 4) {
      titulo = QStringLiteral("ERRO AO INCLUIR FINANCEIRO TROCA FINALIZADORA ");
      corpo = fin.stepLabel + QStringLiteral(" CPF/CNPJ: ") + cpf + QStringLiteral(" Convênio ") + quantia;
    } else if (tipo == 1) {
      titulo = QStringLiteral("ERRO AO INCLUIR FINANCEIRO ");
      corpo = fin.stepLabel + QStringLiteral(" Número Bin: ") +
              QString::number(l.field(QStringLiteral("NUM_BIM_SITEF")).asInt64()) +
              QStringLiteral(" Cartão ") + quantia;
    }
    // Only kinds 1 to 4 get an occurrence; for any other kind the exchange is still undone, but
    // with no occurrence attached.
    if (!titulo.isEmpty()) {
      o = log::Occurrence{.loja = loja,
                          .data = l.field(QStringLiteral("DATAPROC")).asDateTime(),
                          .pdv = l.field(QStringLiteral("NUM_PDV")).asInteger(),
                          .cupom = l.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                          .titulo = titulo + pass::errorClassName(e),
                          .texto = corpo,
                          .mensagem = erro};
    }
    // The original's receivables went in this transaction: without this one the coupon would
    // be short of its money, so the whole exchange goes back and is tried again.
    throw TrocaNaoProcessada(erro, o);
  }
}

}  // namespace

// Has to run before ProcessaFinTroca. With no lines, CalculaClienteRecebimento is still called
// once, with the set empty.
void PreparaFinTroca(pass::PassContext& ctx, sql::RecordSet& linhas) {
  Clientes clientes(ctx.erp, ctx.recorder);
  for (linhas.first(); !linhas.eof(); linhas.next()) clientes.CalculaClienteRecebimento(linhas);
  if (linhas.isEmpty()) clientes.CalculaClienteRecebimento(linhas);
}

void ProcessaFinTroca(pass::PassContext& ctx, pass::FinancialPostingContext& fin, sql::RecordSet& linhas,
                      QList<log::Occurrence>& avisos) {
  DefineEtapa(ctx, fin, QStringLiteral("TROCA DE FINALIZADORA: "));
  for (linhas.first(); !linhas.eof(); linhas.next()) {
    const int loja = linhas.field(QStringLiteral("COD_LOJA")).asInteger();
    // Key "00" is looked up as "01", for both the entity and the tender kind.
    QString chave = ChaveFinalizadora(linhas.field(QStringLiteral("COD_FINALIZADORA")).asInt64());
    if (chave == QLatin1String("00")) chave = QStringLiteral("01");
    fin.tenderKey = chave;
    // The shared entity query is closed and reopened for every line, so entidade only holds the
    // current line's entity.
    sql::Query& QryEntidade = ctx.queries.QryEntidade;
    QryEntidade.close();
    QryEntidade.setParam(QStringLiteral("DES_TECLA"), chave);
    QryEntidade.setParam(QStringLiteral("COD_LOJA"), loja);
    QryEntidade.open();
    const sql::RecordSet& entidade = QryEntidade.records();
    fin.tenderKind = RetornaTipoFin(ctx, chave, loja);
    // With no entity registered for the key, the receivable or movement is written with entity 0.
    fin.entityCode = entidade.isEmpty() ? 0 : entidade.field(QStringLiteral("COD_ENTIDADE")).asInteger();
    // The fin fields are already updated at this point when a negative line is skipped.
    if (linhas.field(QStringLiteral("VAL_RECEB_FIN")).asFloat() < 0) continue;
    const QString obs = ObservacaoTroca(linhas.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                                        linhas.field(QStringLiteral("NUM_PDV")).asInteger());
    // Kind 5 is treasury only, as in a sale.
    if (soTesouraria(fin.tenderKind)) {
      tesouraria(ctx, fin, linhas, obs, avisos);
      continue;
    }
    // A card can go without a customer, since its partner is the store; any other kind without
    // CODCLI_NORTICA is warned about and skipped.
    if (linhas.field(QStringLiteral("CODCLI_NORTICA")).asInteger() == 0 && fin.tenderKind != 1) {
      // The tender's money has no receivable now: said, not dropped in silence.
      avisos.append({.loja = loja,
                     .data = linhas.field(QStringLiteral("DATAPROC")).asDateTime(),
                     .pdv = linhas.field(QStringLiteral("NUM_PDV")).asInteger(),
                     .cupom = linhas.field(QStringLiteral("NUM_CUPOM")).asInteger(),
                     .titulo = QStringLiteral("Troca de Finalizadora - Cliente não encontrado"),
                     .texto = fin.stepLabel + QStringLiteral("CLIENTE ") + texto(linhas, "COD_CLIENTE") +
                              QStringLiteral(" NÃO CADASTRADO NO I-NORTICA - VALOR: ") +
                              FormataValor(linhas.field(QStringLiteral("VAL_RECEB_FIN")).asFloat()),
                     .tipo = log::kAvisoPulso,
                     .verificaConexao = false});
      continue;
    }
    // Kinds other than 0, 5 and 7 reach this point, including kinds outside 1 to 4.
    recebivel(ctx, fin, linhas, entidade, obs);
  }
}

}  // namespace pulso::posting
