/*
 * Writes the receivables (TAB_FLUXO rows) of one tender line of a sale. ProcessaFinAnalitico reads
 * the current CliSelFinc line, the entity record and fin.tenderKind, and stops with a warning when
 * the day's treasury is already checked. Otherwise it builds one insert per instalment. Each row
 * takes its partner, payment condition, due date, document, cheque data and amounts from the
 * helpers of the receivable namespace. Rows are committed one at a time. A card row refused for a
 * key conflict is tried again while TAB_CUPOM_PDV shows no financial record for its sequence.
 */
#include "posting/finance/analytic_receivables.h"

#include <QStringList>
#include <QTime>
#include <thread>
#include <vector>

#include "common/dates.h"
#include "common/numbers.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/column_limits.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "pass/processed_flags.h"
#include "posting/finance/customers.h"
#include "posting/finance/due_dates.h"
#include "posting/finance/tender_values.h"
#include "sql/connection.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

namespace receivable {

namespace {

// Blank means empty after TiraBrancos, so a text of spaces counts as blank.
bool emBranco(const QString& texto) { return common::TiraBrancos(texto).isEmpty(); }

}  // namespace

// Counts the status rows of the store, register and day at level 1 or above. Any one such row
// makes the treasury checked.
bool tesourariaConferida(db::ErpDataModule& erp, int loja, int pdv, const QDate& data) {
  sql::Query QryVerificaConfTes = erp.query(QStringLiteral("QryVerificaConfTes"));
  QryVerificaConfTes.setSql(QStringLiteral(
      "select Count(*) as QUANT from tab_tesouraria_status where cod_loja = :PLoja and num_pdv = "
      ":PPdv and dta_mov =:PData and tipo_status >= 1"));
  QryVerificaConfTes.setParam(QStringLiteral("PLoja"), loja);
  QryVerificaConfTes.setParam(QStringLiteral("PPdv"), pdv);
  QryVerificaConfTes.setParam(QStringLiteral("PData"), data);
  QryVerificaConfTes.open();
  return QryVerificaConfTes.field(QStringLiteral("QUANT")).asInteger() >= 1;
}

// The sale test uses the mapped function when TipoMovimentoPdv gives a positive value, and the raw
// function otherwise. A function that is not a sale is opened by its raw number, never by the
// mapped one. Example: function 1112, or a function mapped to 1506, gives the type of 1110.
int tipoMovimentoDaFuncao(db::ErpDataModule& erp, int funcao) {
  const int mapeado = TipoMovimentoPdv(erp, funcao);
  const int teste = mapeado > 0 ? mapeado : funcao;
  const bool venda = (teste >= 1111 && teste <= 1114) || teste == 1506 || teste == 1509;
  return AbreTipoMov(erp, venda ? 1110 : funcao).codTipo;
}

// Example: 100.00 in 3 gives 33.33 for instalments 1 and 2, and 100.00 - 66.66 = 33.34 for
// instalment 3. Any number below `parcelas` gets the rounded share.
double parcelaDe(double total, int parcelas, int parcela) {
  if (parcelas <= 1) return total;
  const double parte = common::Arredonda(2, total / parcelas);
  if (parcela < parcelas) return parte;
  return common::Arredonda(2, total - parte * (parcelas - 1));
}

// Null and invalid variants are rejected before any conversion. A value that converts to
// common::kEmptyDate still counts as no date.
bool temData(const QVariant& valor) {
  if (valor.isNull() || !valor.isValid()) return false;
  const QDate data = sql::Field(valor).asDate();
  return data.isValid() && data != common::kEmptyDate();
}

// The paths are tried in the order A, B, C, then the fallback, which leaves caminho at 0. The
// blank tests trim the text, while flgAceite looks at the raw CMC-7, so a CMC-7 of spaces takes
// path A or C yet gives "S".
DadosCheque regrasCheque(const ChequePdv& c, const QString& parcela,
                         const std::function<bool(qint64)>& bancoCadastrado) {
  DadosCheque d;
  const QString digitosCmc7 = common::SomenteNumeros(c.cmc7);
  const bool cmc7EmBranco = emBranco(c.cmc7);
  // A bank number the callback rejects becomes 999, the same code the fallback path writes.
  auto bancoOu999 = [&](qint64 banco) -> QVariant { return bancoCadastrado(banco) ? banco : 999; };

  // Path A also takes a CMC-7 that is just "0" after trimming. Its bank is the first three digits
  // of the TEF bank text.
  if (!emBranco(c.bancoTef) && (cmc7EmBranco || common::TiraBrancos(c.cmc7) == QLatin1String("0"))) {
    d.caminho = 'A';
    const QString digitosTef = common::SomenteNumeros(c.chequeTef);
    // The TEF cheque number is used only when its digits are not a lone "0" and the typed cheque
    // is empty or "0". Example: TEF "000123" with typed "" gives "000123" plus the suffix.
    const bool usaTef = digitosTef != QLatin1String("0") && !c.chequeTef.isEmpty() &&
                        (c.cheque.isEmpty() || c.cheque == QLatin1String("0"));
    d.documento = (usaTef ? digitosTef : common::SomenteNumeros(c.cheque)) + parcela;
    d.codBarra = digitosCmc7;
    d.banco = bancoOu999(NumeroOuFalha(common::SomenteNumeros(c.bancoTef).left(3)));
  } else if (!cmc7EmBranco) {
    d.caminho = 'B';
    // The document is the six digits starting at index 11 of the CMC-7 digits, and the bank is the
    // first three digits. A shorter line gives fewer digits rather than an error.
    d.documento = digitosCmc7.mid(11, 6) + parcela;
    d.codBarra = digitosCmc7;
    d.banco = bancoOu999(NumeroOuFalha(digitosCmc7.left(3)));
  } else if (c.banco != 0) {
    d.caminho = 'C';
    // No line to read the number from: the number the register typed, as the coupon's tender
    // record and the registration of an unknown writer keep it. Without it the same cheque
    // would be owed under no number, or under its number, by whether its writer was known.
    d.documento = common::SomenteNumeros(c.cheque) + parcela;
    d.codBarra = QString();
    d.banco = bancoOu999(c.banco);
  } else {
    // Nothing tells the bank: still a cheque of this value, of an unknown bank, under the
    // number the register recorded, rather than a receivable without amount.
    d.documento = common::SomenteNumeros(c.cheque) + parcela;
    d.codBarra = QString();
    d.banco = 999;
  }
  d.tipoAceite = 4;
  d.flgAceite = c.cmc7.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
  return d;
}

}  // namespace receivable

namespace {

const QString kRotina = QStringLiteral("ProcessaFinAnalitico");

// A column the record set lacks gives an empty Field instead of a failure, which the optional
// entity and customer columns rely on.
sql::Field campo(const sql::RecordSet& rs, const QString& nome) {
  return rs.hasColumn(nome) ? rs.field(nome) : sql::Field();
}

}  // namespace

namespace receivable {

// Only the view's first row is compared. When it names the same entity, its condition is taken
// with base day 0 and doCliente set, and doCliente later chooses the due-date rule.
Condicao condicaoDoCliente(pass::PassContext& ctx, int codCliente, const sql::RecordSet& entidade,
                           int codEntidade) {
  sql::Query QryVerifDPF = ctx.erp.query(QStringLiteral("QryVerifDPF"));
  QryVerifDPF.setSql(QStringLiteral("SELECT * FROM VW_CONDICAO_CLIENTE WHERE COD_CLIENTE = :COD_CLIENTE"));
  QryVerifDPF.setParam(QStringLiteral("COD_CLIENTE"), codCliente);
  QryVerifDPF.open();
  if (!QryVerifDPF.isEmpty() &&
      QryVerifDPF.field(QStringLiteral("COD_ENTIDADE")).asInteger() == codEntidade) {
    return {QryVerifDPF.field(QStringLiteral("NUM_CONDICAO")).asInteger(),
            QryVerifDPF.field(QStringLiteral("COD_CONDICAO")).asInteger(), 0, true};
  }
  return {campo(entidade, QStringLiteral("NUM_CONDICAO")).asInteger(),
          campo(entidade, QStringLiteral("COD_CONDICAO")).asInteger(),
          campo(entidade, QStringLiteral("NUM_DIA_BASE")).asInteger(), false};
}

}  // namespace receivable

namespace {

void garanteColuna(sql::RecordSet& rs, const QString& nome) {
  if (!rs.hasColumn(nome)) rs.addColumn(nome);
}

// A plain substring test. The retry code upper-cases the error text and passes upper-case words,
// so the match ignores case.
bool contemAlgum(const QString& texto, std::initializer_list<const char*> palavras) {
  for (const char* p : palavras) {
    if (texto.contains(QLatin1String(p))) return true;
  }
  return false;
}

// The insert of one receivable, its columns in the ERP's order; the few fixed values are part
// of the text, everything else is bound.
class InsercaoFluxo {
 public:
  // The value goes into the SQL text as written and nothing is bound, so the caller supplies any
  // quotes, as with 'S' for FLG_LEITURA_VDA.
  void literal(const QString& coluna, const QString& valor) {
    colunas_ << coluna;
    valores_ << valor;
  }
  // Binds under the column's own name, so each column may be passed only once.
  void param(const QString& coluna, const QVariant& valor) {
    colunas_ << coluna;
    valores_ << QLatin1Char(':') + coluna;
    params_.push_back({coluna, valor});
  }
  // Clears the earlier text and parameters first, so the named query reused for each instalment
  // carries nothing over.
  void prepara(sql::Query& qry) const {
    qry.clearSql();
    qry.clearParams();
    qry.addLine(QStringLiteral("INSERT INTO TAB_FLUXO (") + colunas_.join(QStringLiteral(", ")) +
                QLatin1Char(')'));
    qry.addLine(QStringLiteral("VALUES (") + valores_.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (const auto& p : params_) qry.setParam(p.first, p.second);
  }

 private:
  QStringList colunas_;
  QStringList valores_;
  std::vector<std::pair<QString, QVariant>> params_;
};

struct Loja {
  QString descricao;
  QString cgc;
};

Loja dadosDaLoja(db::ErpDataModule& erp, int loja) {
  sql::Query QryDadosdaLoja = erp.query(QStringLiteral("QryDadosdaLoja"));
  QryDadosdaLoja.setSql(
      QStringLiteral("SELECT TAB_LOJA.des_loja, TAB_LOJA.num_cgc from TAB_LOJA WHERE COD_LOJA = :COD_LOJA"));
  QryDadosdaLoja.setParam(QStringLiteral("COD_LOJA"), loja);
  QryDadosdaLoja.open();
  return {QryDadosdaLoja.field(QStringLiteral("DES_LOJA")).asString(),
          QryDadosdaLoja.field(QStringLiteral("NUM_CGC")).asString()};
}

// The store a registered customer is linked to: that of the coupon's items, as the
// registration of the sale road does, or the tender's when the coupon has none.
int lojaDoCadastro(pass::PassContext& ctx, const sql::RecordSet& linha) {
  const sql::RecordSet& itens = ctx.queries.CliItens();
  if (itens.hasColumn(QStringLiteral("CodLoja")) && !itens.isEmpty()) {
    return itens.field(QStringLiteral("CodLoja")).asInteger();
  }
  return campo(linha, QStringLiteral("COD_LOJA")).asInteger();
}

}  // namespace

int RetornaCodConv(pass::PassContext& ctx, int CodCli) {
  try {
    sql::Query qry = ctx.erp.query(QStringLiteral("SQLQry"));
    qry.setSql(QStringLiteral("SELECT COD_CONVENIO FROM TAB_CLIENTE WHERE COD_CLIENTE = :CodCli"));
    qry.setParam(QStringLiteral("CodCli"), CodCli);
    qry.open();
    return qry.isEmpty() ? 0 : qry.field(QStringLiteral("COD_CONVENIO")).asInteger();
  } catch (const std::exception& e) {
    ctx.recorder.falhaNaFunction(QStringLiteral("RetornaCodConv"), e);
    return 0;
  }
}

bool verificaExistenciaFinanceiro(pass::PassContext& ctx, const QDateTime& pData, int pLoja, int pPdv,
                                  int pCupom, int pSeqFin) {
  try {
    sql::Query QryVerifExistFinanceiro = ctx.erp.query(QStringLiteral("QryVerifExistFinanceiro"));
    QryVerifExistFinanceiro.setSql(QStringLiteral(
        "SELECT COUNT(*) AS QTD_REG FROM TAB_CUPOM_PDV WHERE TAB_CUPOM_PDV.DTA_VENDA = :DTA_ENTRADA AND "
        "TAB_CUPOM_PDV.COD_LOJA = :COD_LOJA AND TAB_CUPOM_PDV.NUM_PDV = :NUM_PDV AND "
        "TAB_CUPOM_PDV.NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND TAB_CUPOM_PDV.NUM_SEQ_FIN = :NUM_SEQ_FIN AND "
        "TAB_CUPOM_PDV.FLG_FINANCEIRO = 'S'"));
    // Only the date part is compared with DTA_VENDA.
    QryVerifExistFinanceiro.setParam(QStringLiteral("DTA_ENTRADA"), pData.date());
    QryVerifExistFinanceiro.setParam(QStringLiteral("COD_LOJA"), pLoja);
    QryVerifExistFinanceiro.setParam(QStringLiteral("NUM_PDV"), pPdv);
    QryVerifExistFinanceiro.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), pCupom);
    QryVerifExistFinanceiro.setParam(QStringLiteral("NUM_SEQ_FIN"), pSeqFin);
    QryVerifExistFinanceiro.open();
    return QryVerifExistFinanceiro.field(QStringLiteral("QTD_REG")).asInteger() > 0;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = pData,
                              .pdv = pPdv,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("verificaExistenciaFinanceiro"),
                              .texto = QStringLiteral("Erro na function verificaExistenciaFinanceiro"),
                              .mensagem = QStringLiteral("Erro : ") + pass::errorText(e)});
    return true;
  }
}

void AvisaTesourariaConferida(pass::PassContext& ctx, pass::FinancialPostingContext& fin, int loja, int pdv,
                              const QDateTime& dataProc) {
  // The key joins register, store and formatted date without separators. Only the last warned key
  // is kept, and a matching key skips the warning.
  const QString chave = QString::number(pdv) + QString::number(loja) + common::formatShortDateTime(dataProc);
  if (fin.warnedTreasuryKey.isEmpty() || fin.warnedTreasuryKey != chave) {
    ctx.recorder.HandleError({.loja = loja,
                              .data = dataProc,
                              .pdv = pdv,
                              .titulo = QStringLiteral("Aviso: Tesouraria Já Conferida "),
                              .texto = QStringLiteral("Somente o Financeiro não será incluído."),
                              .tipo = log::kAvisoPulso,
                              .verificaConexao = false});
    fin.warnedTreasuryKey = chave;
  }
  // The coupon flag is set to 1 whether or not the warning was written.
  pass::AtualizaFlagCupom(ctx, 1);
}

void ProcessaFinAnalitico(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  // Set first, so the insert errors recorded below and the automatic registration carry this
  // label.
  fin.stepLabel = QStringLiteral("1 - INCLUINDO FINANCEIRO: ");
  try {
    db::ErpDataModule& erp = ctx.erp;
    sql::RecordSet& linha = ctx.queries.CliSelFinc();
    const sql::RecordSet& entidade = ctx.queries.QryEntidade.records();
    const int tipo = fin.tenderKind;
    const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
    const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
    const int cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
    const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
    const QDate dataVenda = dataProc.date();
    ctx.debug.ModoDepuracao(QStringLiteral("1 - ProcessaFinAnalitico ") + QString::number(tipo));

    // A checked treasury keeps the day as the ERP's treasurer closed it.
    if (receivable::tesourariaConferida(erp, loja, pdv, dataVenda)) {
      AvisaTesourariaConferida(ctx, fin, loja, pdv, dataProc);
      return;
    }

    // Added when missing, so the setValue calls in the loop have a column to write to. Only the
    // paths that are not cards fill them.
    garanteColuna(linha, QStringLiteral("CODCLI_NORTICA"));
    garanteColuna(linha, QStringLiteral("NOME"));
    garanteColuna(linha, QStringLiteral("NUMCGC"));

    // NUM_PARC_SITEF drives the loop for every tender kind, not only for cards.
    const int parcelas = linha.field(QStringLiteral("NUM_PARC_SITEF")).asInteger();
    const double valRecebido = linha.field(QStringLiteral("VAL_RECEBIDO")).asFloat();
    const double valRecebFin = linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();
    const int sequencial = linha.field(QStringLiteral("SEQUENCIAL")).asInteger();
    const QString cupomTexto = QString::number(cupom);
    const bool cartao = tipo == 1;
    const bool cartaoOuConvenio = tipo == 1 || tipo == 3 || tipo == 4;

    // With 0 instalments the value stays 0 and no division by zero happens. Example: 100.00 over 3
    // gives 33.33.
    double valParcelaPrevista = 0.0;
    if (parcelas > 0) valParcelaPrevista = common::Arredonda(2, valRecebido / parcelas);
    double somaPrevista = 0.0;
    Clientes clientes(erp, ctx.recorder);
    // Only cards need the store, because it is their partner.
    const Loja dadosLoja = cartao ? dadosDaLoja(erp, loja) : Loja{};

    // The counter runs 0, 2, 3, ... up to `parcelas` and skips 1. For 3 instalments it takes 0, 2
    // and 3, numbered 1, 2 and 3. Both 0 and 1 instalments give a single row.
    int i = 0;
    while (parcelas >= i) {
      // Added before the row is built, so at the last card instalment it holds every row's share:
      // 3 × 33.33 = 99.99.
      somaPrevista += valParcelaPrevista;

      // The buyer: whoever the register recorded, as the ERP knows them.
      if (!cartao) {
        // The lookup is repeated on every instalment. NUMCGC is zero-filled to 14 characters when
        // the trimmed number is longer than 11, and to 11 otherwise.
        const int codigo =
            clientes.BuscaCodCliNorticaNOVO(linha.field(QStringLiteral("COD_CLIENTE")).asString());
        linha.setValue(QStringLiteral("CODCLI_NORTICA"), codigo);
        const sql::RecordSet& achado = clientes.CliCodCliNortica();
        linha.setValue(QStringLiteral("NOME"), campo(achado, QStringLiteral("DES_CLIENTE")).asString());
        const QString cgc = common::TiraBrancos(campo(achado, QStringLiteral("NUM_CGC")).asString());
        linha.setValue(QStringLiteral("NUMCGC"), common::PreencheZeros(cgc, cgc.size() > 11 ? 14 : 11));
        if (codigo == 0) {
          // An unknown buyer gets no receivable; an unknown cheque writer is registered, and the
          // registration writes the cheque itself.
          if (tipo == 2 && erp.defaults.StatusCli == 1) {
            CadastroAutomatico(erp, ctx.recorder,
                               LinhaCadastro{linha, entidade, lojaDoCadastro(ctx, linha), fin.stepLabel});
          }
          // This return ends the whole tender line, so no later instalment is tried.
          return;
        }
      }
      const int codCliente = campo(linha, QStringLiteral("CODCLI_NORTICA")).asInteger();
      const receivable::Condicao cond =
          receivable::condicaoDoCliente(ctx, codCliente, entidade, fin.entityCode);

      const QString sufixo = parcelas > 1 ? QLatin1Char('/') + QString::number(i) : QString();
      // The condition's due date is worked out only where it is used: a deposit date stands
      // in for it, and a condition the sale's month cannot meet fails only then.
      auto vencimentoCondicao = [&] {
        return CalculaVencimento(erp, cond.numero, cond.codigo, cond.diaBase, dataVenda);
      };
      auto comCarencia = [&] {
        return CalculaCarencia(erp, ctx.recorder, vencimentoCondicao(), dataVenda, cond.numero,
                               fin.entityCode);
      };
      const QVariant dataDep = linha.field(QStringLiteral("DATADEP")).value();

      QString documento = QStringLiteral("");
      QDate vencimento;
      QVariant valParcela;
      double valTesouraria = 0.0;
      receivable::DadosCheque cheque;
      // Kinds 1, 3 and 4 use the coupon number plus the suffix. A customer's condition gives its
      // own due date, with grace only for code 8. An entity's condition yields to a deposit date,
      // and without one it adds grace.
      if (cartaoOuConvenio) {
        documento = cupomTexto + sufixo;
        if (cond.doCliente) {
          vencimento = cond.codigo == 8 ? comCarencia() : vencimentoCondicao();
        } else {
          vencimento = receivable::temData(dataDep) ? sql::Field(dataDep).asDate() : comCarencia();
        }
      } else if (tipo == 2) {
        // A cheque falls due on its deposit date when one is recorded, and otherwise on the
        // condition's date without grace.
        cheque =
            receivable::regrasCheque({linha.field(QStringLiteral("NUM_CMC7")).asString(),
                                      linha.field(QStringLiteral("NUM_BANCO_TEF")).asString(),
                                      linha.field(QStringLiteral("NUM_CHEQUE_TEF")).asString(),
                                      linha.field(QStringLiteral("NUM_CHEQUE")).asString(),
                                      linha.field(QStringLiteral("NUM_BANCO")).asInteger()},
                                     sufixo, [&erp](qint64 banco) { return BancoCadastrado(erp, banco); });
        documento = cheque.documento;
        vencimento = receivable::temData(dataDep) ? sql::Field(dataDep).asDate() : vencimentoCondicao();
      } else {
        vencimento = vencimentoCondicao();
      }

      // The counter never takes 1, so mapping 0 to 1 numbers the rows 1 to `parcelas`.
      const int numParcela = i == 0 ? 1 : i;
      // Instalments of a tender that is not a card share its amount as card instalments do:
      // the register gives one amount (and one cheque) per tender line, never one per
      // instalment, so writing the whole amount on every row would owe it several times.
      const bool repartido = !cartao && parcelas > 1;
      // Cheques share VAL_RECEBIDO and other kinds share VAL_RECEB_FIN, while the treasury value
      // always shares VAL_RECEB_FIN. Example: a cheque of 100.00 in 3 gives 33.33, 33.33 and
      // 33.34.
      if (repartido) {
        valParcela = receivable::parcelaDe(tipo == 2 ? valRecebido : valRecebFin, parcelas, numParcela);
        valTesouraria = receivable::parcelaDe(valRecebFin, parcelas, numParcela);
      } else if (cartao) {
        // A predicted share of 0 writes the whole VAL_RECEBIDO and leaves the treasury value to
        // the fallback below.
        if (valParcelaPrevista != 0.0) {
          // The last instalment takes what rounding left over, so they add up to the sale.
          if (i == parcelas)
            valParcelaPrevista = common::Arredonda(2, valParcelaPrevista + (valRecebido - somaPrevista));
          // With 100.00 in 3, the last row adds 100.00 - 99.99 and gives 33.34. With 1 instalment
          // the counter never reaches 1, so the single row keeps 100.00.
          valParcela = valParcelaPrevista;
          valTesouraria = valParcelaPrevista;
        } else {
          valParcela = valRecebido;
        }
      } else if (tipo == 2) {
        valParcela = valRecebido;
      } else {
        valParcela = valRecebFin;
      }
      // Rows not shared out take the whole VAL_RECEB_FIN as their treasury value, unless a card
      // row already holds a positive share.
      if (!repartido && (!(valParcelaPrevista > 0.0) || !(valTesouraria > 0.0))) valTesouraria = valRecebFin;

      // Example: with SEQUENCIAL 5 and 3 instalments, the rows get 5, 8 and 9.
      const int numSeqFin = i == 0 ? sequencial : sequencial + i + 1;

      // A new builder for each row, so no column carries over from the previous instalment.
      InsercaoFluxo ins;
      ins.param(QStringLiteral("COD_LOJA"), loja);
      ins.literal(QStringLiteral("TIPO_CONTA"), QStringLiteral("1"));
      // For a customer, the same name and document fill both the partner and the holder columns.
      ins.literal(QStringLiteral("TIPO_PARCEIRO"), cartao ? QStringLiteral("3") : QStringLiteral("0"));
      if (cartao) {
        ins.param(QStringLiteral("COD_PARCEIRO"), loja);
        ins.param(QStringLiteral("DES_PARCEIRO"), dadosLoja.descricao);
        ins.param(QStringLiteral("NUM_CGC_CPF"), dadosLoja.cgc);
        ins.param(QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral(""));
        ins.param(QStringLiteral("DES_TITULAR"), QStringLiteral(""));
      } else {
        ins.param(QStringLiteral("COD_PARCEIRO"), codCliente);
        ins.param(QStringLiteral("DES_PARCEIRO"), campo(linha, QStringLiteral("NOME")).asString());
        ins.param(QStringLiteral("NUM_CGC_CPF"), campo(linha, QStringLiteral("NUMCGC")).asString());
        ins.param(QStringLiteral("NUM_CGC_CPF_TITULAR"), campo(linha, QStringLiteral("NUMCGC")).asString());
        ins.param(QStringLiteral("DES_TITULAR"), campo(linha, QStringLiteral("NOME")).asString());
      }
      ins.param(QStringLiteral("COD_ENTIDADE"), fin.entityCode);
      ins.param(QStringLiteral("DTA_EMISSAO"), dataVenda);
      ins.param(QStringLiteral("DTA_ENTRADA"), dataVenda);
      ins.param(QStringLiteral("NUM_PEDIDO"), cupom);
      ins.param(QStringLiteral("NUM_DOCTO"), documento.isNull() ? QStringLiteral("") : documento);
      if (tipo == 2) {
        ins.param(QStringLiteral("COD_BANCO"), cheque.banco);
        ins.param(QStringLiteral("COD_BARRA"), cheque.codBarra);
        ins.param(QStringLiteral("FLG_ACEITE"), cheque.flgAceite);
        ins.param(QStringLiteral("TIPO_ACEITE"), cheque.tipoAceite);
      }
      // Only kinds 3 and 4 look up the customer's agreement, and a failed lookup writes 0.
      if (tipo == 3 || tipo == 4) ins.param(QStringLiteral("COD_CONVENIO"), RetornaCodConv(ctx, codCliente));
      ins.param(QStringLiteral("NUM_PDV"), pdv);
      ins.param(QStringLiteral("NUM_CUPOM_FISCAL"), cupom);
      ins.param(QStringLiteral("NUM_CONDICAO"), cond.numero);
      ins.param(QStringLiteral("COD_CONDICAO"), cond.codigo);
      ins.param(QStringLiteral("COD_CATEGORIA"), campo(entidade, QStringLiteral("COD_CATEGORIA")).value());
      ins.param(QStringLiteral("COD_SUBCATEGORIA"),
                campo(entidade, QStringLiteral("COD_SUBCATEGORIA")).value());
      ins.param(QStringLiteral("COD_BANCO_PGTO"), campo(entidade, QStringLiteral("COD_BANCO")).value());
      ins.param(QStringLiteral("DES_CC"), campo(entidade, QStringLiteral("DES_CC")).value());
      ins.param(QStringLiteral("DTA_VENCIMENTO"), vencimento);
      ins.param(QStringLiteral("VAL_PARCELA"), valParcela);
      ins.param(QStringLiteral("NUM_PARCELA"), numParcela);
      ins.param(QStringLiteral("QTD_PARCELA"), parcelas == 0 ? 1 : parcelas);
      ins.literal(QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("'S'"));
      ins.param(QStringLiteral("COD_SUPERVISOR"), linha.field(QStringLiteral("COD_SUPERVISOR")).value());
      if (cartao) {
        ins.param(QStringLiteral("COD_BANDEIRA_TEF"), linha.field(QStringLiteral("BAND_SITEF")).value());
        ins.param(QStringLiteral("COD_AUTORIZACAO_TEF"), linha.field(QStringLiteral("AUTOR_SITEF")).value());
        ins.param(QStringLiteral("NUM_BIN_TEF"), linha.field(QStringLiteral("NUM_BIM_SITEF")).value());
        ins.param(QStringLiteral("NUM_NSU_HOST_TEF"), linha.field(QStringLiteral("NUM_NSU_HOST")).value());
        ins.param(QStringLiteral("NUM_NSU_SITEF"), linha.field(QStringLiteral("NUM_AUT_SITEF")).value());
        ins.param(QStringLiteral("COD_INSTITUICAO_TEF"), linha.field(QStringLiteral("REDE_SITEF")).value());
        ins.param(QStringLiteral("COD_ESTABELECIMENTO_TEF"),
                  linha.field(QStringLiteral("COD_ESTAB_SITEF")).value());
        ins.param(QStringLiteral("COD_TRANSACAO_TEF"),
                  linha.field(QStringLiteral("COD_TRANS_SITEF")).value());
        ins.param(QStringLiteral("COD_ADMINISTRADORA_TEF"),
                  linha.field(QStringLiteral("COD_ADMINISTRADORA_TEF")).value());
      }
      ins.param(QStringLiteral("HRA_MOV"),
                HoraMovimento(linha.field(QStringLiteral("HORA_MOV")).asInteger()));
      ins.param(QStringLiteral("COD_OPERADOR"), linha.field(QStringLiteral("COD_OPERADOR")).value());
      ins.param(QStringLiteral("VAL_TOTAL_NF"), tipo == 1 || tipo == 2 ? valRecebido : valRecebFin);
      // The entity's PER_TAXA percent of VAL_RECEB_FIN. Example: 200.00 at 2.5 gives 5.00.
      ins.param(QStringLiteral("VAL_TAXA_ADM"),
                valRecebFin * campo(entidade, QStringLiteral("PER_TAXA")).asFloat() / 100.0);
      ins.param(QStringLiteral("COD_TIPO"), receivable::tipoMovimentoDaFuncao(
                                                erp, linha.field(QStringLiteral("NUM_FUNCAO")).asInteger()));
      ins.param(QStringLiteral("VAL_TESOURARIA"), valTesouraria);
      ins.param(QStringLiteral("NUM_SEQ_FIN"), numSeqFin);
      ins.param(QStringLiteral("FLG_IMPORT"), QStringLiteral("N"));

      sql::Query QryUptTabFluxo = erp.query(QStringLiteral("QryUptTabFluxo"));
      // Built once per row, so every retry runs the same statement and parameters.
      ins.prepara(QryUptTabFluxo);
      pass::AjustaTextos(ctx, QryUptTabFluxo);
      // A card instalment refused for a key conflict is tried again while the coupon shows no
      // financial record, a bounded number of times.
      int repeticoes = 0;
      // Each attempt opens its own write scope and commits only after execSql succeeds. Both a
      // success and a final failure leave with break, and the outer loop then moves to the next
      // instalment.
      for (;;) {
        try {
          sql::WriteScope escrita = erp.writeScope();
          QryUptTabFluxo.execSql();
          escrita.commit();
          break;
        } catch (const std::exception& e) {
          const QString erro = pass::errorText(e);
          const QString maiusculo = erro.toUpper();
          // A retry needs all of these: a card row, attempts left under fin.cardInsertRetries, an
          // error naming an existing record, a conflict, the key or a deadlock, and no financial
          // record of this sequence. A failing lookup answers true, which stops the retries.
          if (cartao && repeticoes < fin.cardInsertRetries &&
              contemAlgum(maiusculo, {"EXISTE", "EXISTENTE", "CONFLITO", "PK_FLUXO", "DEADLOCK"}) &&
              !verificaExistenciaFinanceiro(ctx, QDateTime(dataVenda, QTime(0, 0)), loja, pdv, cupom,
                                            numSeqFin)) {
            ++repeticoes;
            ctx.debug.ModoDepuracao(QStringLiteral("ProcessaFinAnalitico - goto novaTentativaInsercao"));
            // A zero pause retries at once.
            if (fin.cardInsertPause.count() > 0) std::this_thread::sleep_for(fin.cardInsertPause);
            continue;
          }
          // The ERP's own refusals of a record that exists or of a checked day are expected.
          if (!contemAlgum(maiusculo, {"EXISTE", "EXISTENTE", "CONFERIDA"})) {
            ctx.recorder.HandleError(
                {.loja = loja,
                 .data = dataProc,
                 .pdv = pdv,
                 .cupom = cupom,
                 .titulo = QStringLiteral("Erro na inclusão do financeiro. ") + pass::errorClassName(e),
                 .texto = QStringLiteral("6 - ProcessaFinAnalitico : ") + fin.stepLabel,
                 .mensagem = erro});
          }
          break;
        }
      }

      i = i == 0 ? 2 : i + 1;
    }
  } catch (const std::exception& e) {
    // Anything thrown outside the insert loop, such as a cheque bank read from text without
    // digits, ends the remaining instalments here. Rows already committed are not undone by this
    // handler.
    ctx.recorder.falhaNaProcedure(kRotina, e);
  }
}

}  // namespace pulso::posting
