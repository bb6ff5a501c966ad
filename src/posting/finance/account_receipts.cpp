/*
 * Posts the finance of non-fiscal coupons: ProcessaCuponsNaoFiscais walks the lines of CliSelFinc2
 * and, for each, finds the tender key, reopens QryEntidade for that key and store, and fills the
 * tender fields of the posting context. Lines without an entity are skipped; lines of other
 * functions than 147 and 148 go to the treasury; account receipts (functions 500 to 505) paid by
 * card or cheque then go to ProcessaRecebimento. ProcessaRecebimento reads the same cursor row and
 * the entity row the loop just opened, so it must run after that reopen. It resolves the customer,
 * builds one TAB_FLUXO receivable with Insercao and writes it in its own write scope. Failures are
 * recorded, not thrown.
 */
#include "posting/finance/account_receipts.h"

#include <QVariant>
#include <optional>

#include "common/dates.h"
#include "common/documents.h"
#include "common/operator_ui.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/column_limits.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/customers.h"
#include "posting/finance/due_dates.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "posting/finance/treasury.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Tender kinds as RetornaTipoFin puts them in fin.tenderKind; only these two kinds get a
// receivable.
constexpr int kCartao = 1;
constexpr int kCheque = 2;

// Account receipt functions, bounds included; the receivable's movement type later folds 501 to
// 505 onto 500.
bool recebimento(int funcao) { return funcao >= 500 && funcao <= 505; }

// A column the line may not carry yet (the customer columns exist once computed) reads as null.
sql::Field campo(const sql::RecordSet& rs, const QString& nome) {
  return rs.hasColumn(nome) ? rs.field(nome) : sql::Field();
}

// Both read through campo, so a column the line lacks gives the value of a null field instead of
// failing.
QString texto(const sql::RecordSet& rs, const char* nome) {
  return campo(rs, QString::fromLatin1(nome)).asString();
}
QVariant valor(const sql::RecordSet& rs, const char* nome) {
  return campo(rs, QString::fromLatin1(nome)).value();
}

// Guarded so the column is added only once, even when several receipt lines of the same record set
// pass through here.
void garanteColuna(sql::RecordSet& rs, const QString& nome) {
  if (!rs.hasColumn(nome)) rs.addColumn(nome);
}

// The payment condition passed to CalculaVencimento: its number, its code and the base day.
struct Condicao {
  int numero = 0;
  int codigo = 0;
  int diaBase = 0;
};

// Expects a positioned entity row; the loop skips any line whose entity query came back empty.
Condicao condicaoDaEntidade(const sql::RecordSet& entidade) {
  return {entidade.field(QStringLiteral("NUM_CONDICAO")).asInteger(),
          entidade.field(QStringLiteral("COD_CONDICAO")).asInteger(),
          entidade.field(QStringLiteral("NUM_DIA_BASE")).asInteger()};
}

// QryVerifDPF: the customer's own condition when the ERP gives it one, else the entity's.
Condicao condicao(pass::PassContext& ctx, int codCliente, const sql::RecordSet& entidade) {
  sql::Query QryVerifDPF = ctx.erp.query(QStringLiteral("QryVerifDPF"));
  QryVerifDPF.setSql(QStringLiteral("SELECT * FROM VW_CONDICAO_CLIENTE WHERE COD_CLIENTE = :COD_CLIENTE"));
  QryVerifDPF.setParam(QStringLiteral("COD_CLIENTE"), codCliente);
  QryVerifDPF.open();
  if (!QryVerifDPF.isEmpty()) {
    // The view has no base day, so 0 goes to CalculaVencimento; only the entity's condition
    // carries one.
    return {QryVerifDPF.field(QStringLiteral("NUM_CONDICAO")).asInteger(),
            QryVerifDPF.field(QStringLiteral("COD_CONDICAO")).asInteger(), 0};
  }
  return condicaoDaEntidade(entidade);
}

struct Loja {
  QString descricao;
  QString cgc;
};

// Reads the first row without checking for emptiness; used only for cards, whose partner is the
// store.
Loja dadosDaLoja(pass::PassContext& ctx, int loja) {
  sql::Query QryDadosdaLoja = ctx.erp.query(QStringLiteral("QryDadosdaLoja"));
  QryDadosdaLoja.setSql(
      QStringLiteral("SELECT TAB_LOJA.des_loja, TAB_LOJA.num_cgc from TAB_LOJA WHERE COD_LOJA = :COD_LOJA"));
  QryDadosdaLoja.setParam(QStringLiteral("COD_LOJA"), loja);
  QryDadosdaLoja.open();
  return {QryDadosdaLoja.field(QStringLiteral("des_loja")).asString(),
          QryDadosdaLoja.field(QStringLiteral("num_cgc")).asString()};
}

// The cheque columns of a receivable; banco is 999 when no registered bank was found.
struct Cheque {
  QString documento;
  QVariant banco;
  QVariant codBarra;
  QVariant tipoAceite;
  QDate vencimento;
  QString flgAceite;
};

// The cheque of a receipt: from the TEF check, the CMC-7 line or the bank typed at the register.
template <typename Vencimento>
Cheque dadosCheque(pass::PassContext& ctx, const sql::RecordSet& linha, Vencimento vencimentoCondicao) {
  // The due-date callable is invoked only when no usable deposit date exists, so the condition
  // lookup is skipped for dated cheques.
  Cheque c;
  const QString cmc7 = texto(linha, "NUM_CMC7");
  const QString digitos = common::SomenteNumeros(cmc7);
  const QString bancoTef = texto(linha, "NUM_BANCO_TEF");
  const QString numCheque = texto(linha, "NUM_CHEQUE");
  const bool temCmc7 = !common::TiraBrancos(cmc7).isEmpty();
  const int numBanco = campo(linha, QStringLiteral("NUM_BANCO")).asInteger();
  std::optional<qint64> banco;
  // A TEF bank wins. Its document comes from the CMC-7 line when it is not "0", else from the
  // typed cheque number unless that is empty or "0", else from the TEF cheque number.
  if (!common::TiraBrancos(bancoTef).isEmpty()) {
    if (temCmc7 && common::TiraBrancos(cmc7) != QLatin1String("0")) {
      // Six digits from index 11 of the CMC-7 digits; for digits "23700010012345678..." that gives
      // "012345".
      c.documento = digitos.mid(11, 6);
    } else if (!numCheque.isEmpty() && numCheque != QLatin1String("0")) {
      c.documento = numCheque;
    } else {
      c.documento = texto(linha, "NUM_CHEQUE_TEF");
    }
    // Only the first three digits of the TEF bank are taken, so "0341" gives 34.
    banco = NumeroOuFalha(common::SomenteNumeros(bancoTef).left(3));
  } else if (temCmc7) {
    c.documento = digitos.mid(11, 6);
    banco = NumeroOuFalha(digitos.left(3));
  } else if (numBanco != 0) {
    c.documento = numCheque;
    banco = numBanco;
  } else {
    // Neither TEF check, CMC-7 line nor typed bank: still a cheque of this value, of a bank
    // the ERP does not know, due like any other.
    c.documento = numCheque;
  }
  // Falls back to 999 when no branch produced a bank or BancoCadastrado does not know it; a typed
  // bank 999 is kept only if registered.
  c.banco = banco && BancoCadastrado(ctx.erp, *banco) ? QVariant(*banco) : QVariant(999);
  // The full digit string of the CMC-7 text is stored, empty when there is none.
  c.codBarra = digitos;
  c.tipoAceite = 4;
  const sql::Field dataDep = campo(linha, QStringLiteral("DATADEP"));
  const QDate deposito = dataDep.isNull() ? QDate() : dataDep.asDate();
  // A deposit date counts only when it parses and is not the empty date; otherwise the condition's
  // due date is computed here.
  c.vencimento = deposito.isValid() && deposito != common::kEmptyDate() ? deposito : vencimentoCondicao();
  // Tested on the raw text, so a CMC-7 of only blanks still gives "S" though no CMC-7 branch was
  // taken.
  c.flgAceite = cmc7.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
  return c;
}

// The receivable's columns and values in statement order; the literals stay in the text.
class Insercao {
 public:
  // Each call appends to columns and values together, keeping them aligned; the parameter shares
  // the column's name.
  void valor(const QString& coluna, const QVariant& v) {
    colunas_ << coluna;
    valores_ << QLatin1Char(':') + coluna;
    parametros_.append({coluna, v});
  }
  // The text goes into the statement verbatim, with no parameter bound for it.
  void literal(const QString& coluna, const QString& sql) {
    colunas_ << coluna;
    valores_ << sql;
  }
  // Builds the statement in call order: valor("COD_LOJA", 3) then literal("TIPO_CONTA", "1") gives
  // INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA) VALUES (:COD_LOJA, 1), binding 3 to COD_LOJA.
  void prepara(sql::Query& qry) const {
    qry.setSql(QStringLiteral("INSERT INTO TAB_FLUXO (") + colunas_.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + valores_.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (const auto& [nome, v] : parametros_) qry.setParam(nome, v);
  }

 private:
  QStringList colunas_;
  QStringList valores_;
  QList<std::pair<QString, QVariant>> parametros_;
};

// The card data of the receipt, as the TEF columns of a receivable take it. Without an
// authorisation of SITEF only the host's references are kept.
void dadosTef(Insercao& ins, const sql::RecordSet& linha) {
  const QString autorizacao = texto(linha, "NUM_AUT_SITEF");
  // An authorisation of "0" counts as none, like an empty one.
  const bool sitef = !autorizacao.isEmpty() && autorizacao != QLatin1String("0");
  const QString zero = QStringLiteral("0");
  ins.valor(QStringLiteral("COD_BANDEIRA_TEF"), sitef ? texto(linha, "BAND_SITEF") : zero);
  ins.valor(QStringLiteral("COD_AUTORIZACAO_TEF"), sitef ? texto(linha, "AUTOR_SITEF") : zero);
  ins.valor(QStringLiteral("NUM_BIN_TEF"), sitef ? valor(linha, "NUM_BIM_SITEF") : QVariant(0));
  ins.valor(QStringLiteral("NUM_NSU_HOST_TEF"), texto(linha, "NUM_NSU_HOST"));
  // Written whatever its value, so a missing authorisation still leaves its text (empty or "0") in
  // the column.
  ins.valor(QStringLiteral("NUM_NSU_SITEF"), autorizacao);
  ins.valor(QStringLiteral("COD_INSTITUICAO_TEF"), texto(linha, "REDE_SITEF"));
  ins.valor(QStringLiteral("COD_ESTABELECIMENTO_TEF"), texto(linha, "COD_ESTAB_SITEF"));
  ins.valor(QStringLiteral("COD_TRANSACAO_TEF"), sitef ? texto(linha, "COD_TRANS_SITEF") : zero);
  // Read as an integer and written as its decimal text.
  ins.valor(QStringLiteral("COD_ADMINISTRADORA_TEF"),
            QString::number(campo(linha, QStringLiteral("COD_ADMINISTRADORA_TEF")).asInteger()));
}

// Routes any failure of a whole routine to the recorder under the routine's name.
void registraGeral(pass::PassContext& ctx, const QString& rotina, const std::exception& e) {
  ctx.recorder.falhaNaProcedure(rotina, e);
}

}  // namespace

// Works on the current rows of CliSelFinc2 and QryEntidade, as ProcessaCuponsNaoFiscais positioned
// them; every exception ends here recorded, never thrown to the caller.
void ProcessaRecebimento(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  DefineEtapa(ctx, fin, QStringLiteral("INCLUINDO RECEBIMENTO: "));
  try {
    sql::RecordSet& linha = ctx.queries.CliSelFinc2();
    const sql::RecordSet& entidade = ctx.queries.QryEntidade.records();
    const int tipo = fin.tenderKind;
    const bool cartao = tipo == kCartao;
    // Kept as typed at the register: it is looked up and it is masked as a CPF/CNPJ in warnings.
    const QString codClienteLinha = texto(linha, "COD_CLIENTE");
    Clientes clientes(ctx.erp, ctx.recorder);

    // 1. The customer: a card keeps what was found when the line was read; anyone else is
    // looked up again.
    if (!cartao) {
      // The customer columns are created first so setValue has somewhere to write; a card line may
      // already carry them.
      for (const char* c : {"CODCLI_NORTICA", "NOME", "NUMCGC"}) garanteColuna(linha, QString::fromLatin1(c));
      const int codigo = clientes.BuscaCodCliNorticaNOVO(codClienteLinha);
      const sql::RecordSet& achado = clientes.CliCodCliNortica();
      linha.setValue(QStringLiteral("CODCLI_NORTICA"), codigo);
      linha.setValue(QStringLiteral("NOME"), campo(achado, QStringLiteral("DES_CLIENTE")).asString());
      linha.setValue(QStringLiteral("NUMCGC"), campo(achado, QStringLiteral("NUM_CGC")).asString());
    } else if (campo(linha, QStringLiteral("CODCLI_NORTICA")).isNull()) {
      clientes.CalculaClienteRecebimento(linha);
    }

    const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
    const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
    const QDate dataMov = dataProc.date();
    const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
    const int cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
    const double valorRecebido = linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();
    const int funcao = linha.field(QStringLiteral("NUM_FUNCAO")).asInteger();

    // 2. A customer the ERP does not know. A card is owed by the card company through the
    // store, which is the partner anyway: it is posted all the same, on the entity's
    // condition. A cheque needs its writer: registered when the ERP allows it, else the
    // payment is left out, but never without a word.
    const int codCliente = campo(linha, QStringLiteral("CODCLI_NORTICA")).asInteger();
    // Both branches return, so even after an automatic registration this call writes no receivable
    // for the line.
    if (codCliente == 0 && !cartao) {
      if (tipo == kCheque && ctx.erp.defaults.StatusCli == 1) {
        CadastroAutomaticoRecebimento(ctx.erp, ctx.recorder,
                                      LinhaCadastro{linha, entidade, loja, fin.stepLabel});
      } else {
        ctx.recorder.HandleError(
            {.loja = loja,
             .data = dataProc,
             .pdv = pdv,
             .cupom = cupom,
             .titulo = QStringLiteral("RECEBIMENTO NÃO INCLUÍDO"),
             .texto = fin.stepLabel + QStringLiteral(" Cliente não encontrado. CPF/CNPJ: ") +
                      common::MascaraCPF(codClienteLinha) + QStringLiteral(" - Nr.Cheque: ") +
                      texto(linha, "NUM_CHEQUE") + QStringLiteral(" - VALOR: ") + FormataValor(valorRecebido),
             .tipo = log::kAvisoPulso,
             .verificaConexao = false});
      }
      return;
    }

    // 3. The receivable.
    const Condicao cond =
        codCliente == 0 ? condicaoDaEntidade(entidade) : condicao(ctx, codCliente, entidade);
    // Computed only when used: a cheque with its deposit date does not depend on the condition.
    const auto vencimentoCondicao = [&] {
      return CalculaVencimento(ctx.erp, cond.numero, cond.codigo, cond.diaBase, dataMov);
    };

    Insercao ins;
    ins.valor(QStringLiteral("COD_LOJA"), loja);
    // Written as SQL literals, not parameters.
    ins.literal(QStringLiteral("TIPO_CONTA"), QStringLiteral("1"));
    ins.literal(QStringLiteral("TIPO_PARCEIRO"), cartao ? QStringLiteral("3") : QStringLiteral("0"));
    // A card's partner is the store itself: its code, name and CGC, with no holder.
    if (cartao) {
      const Loja dados = dadosDaLoja(ctx, loja);
      ins.valor(QStringLiteral("COD_PARCEIRO"), loja);
      ins.valor(QStringLiteral("DES_PARCEIRO"), dados.descricao);
      ins.valor(QStringLiteral("NUM_CGC_CPF"), dados.cgc);
      ins.valor(QStringLiteral("NUM_CGC_CPF_TITULAR"), QString());
      ins.valor(QStringLiteral("DES_TITULAR"), QString());
    } else {
      ins.valor(QStringLiteral("COD_PARCEIRO"), codCliente);
      ins.valor(QStringLiteral("DES_PARCEIRO"), texto(linha, "NOME"));
      ins.valor(QStringLiteral("NUM_CGC_CPF"), texto(linha, "NUMCGC"));
      ins.valor(QStringLiteral("NUM_CGC_CPF_TITULAR"), texto(linha, "NUMCGC"));
      ins.valor(QStringLiteral("DES_TITULAR"), texto(linha, "NOME"));
    }
    ins.valor(QStringLiteral("COD_ENTIDADE"), entidade.field(QStringLiteral("COD_ENTIDADE")).value());
    ins.valor(QStringLiteral("DTA_EMISSAO"), dataMov);
    ins.valor(QStringLiteral("DTA_ENTRADA"), dataMov);
    ins.valor(QStringLiteral("NUM_PEDIDO"), cupom);
    QDate vencimento;
    // A cheque's document, bank and due date come from dadosCheque; any other kind uses the coupon
    // number as document and the condition's due date.
    if (tipo == kCheque) {
      const Cheque cheque = dadosCheque(ctx, linha, vencimentoCondicao);
      vencimento = cheque.vencimento;
      ins.valor(QStringLiteral("NUM_DOCTO"), cheque.documento);
      ins.valor(QStringLiteral("COD_BANCO"), cheque.banco);
      ins.valor(QStringLiteral("COD_BARRA"), cheque.codBarra);
      ins.valor(QStringLiteral("FLG_ACEITE"), cheque.flgAceite);
      ins.valor(QStringLiteral("TIPO_ACEITE"), cheque.tipoAceite);
    } else {
      vencimento = vencimentoCondicao();
      ins.valor(QStringLiteral("NUM_DOCTO"), QString::number(cupom));
    }
    ins.valor(QStringLiteral("NUM_PDV"), pdv);
    ins.valor(QStringLiteral("NUM_CUPOM_FISCAL"), cupom);
    ins.valor(QStringLiteral("NUM_CONDICAO"), cond.numero);
    ins.valor(QStringLiteral("COD_CONDICAO"), cond.codigo);
    // Cards take the entity's plain category and subcategory; cheques take the receipt ones.
    ins.valor(QStringLiteral("COD_CATEGORIA"),
              entidade.field(cartao ? QStringLiteral("COD_CATEGORIA") : QStringLiteral("COD_CATEGORIA_RECEB"))
                  .value());
    ins.valor(
        QStringLiteral("COD_SUBCATEGORIA"),
        entidade.field(cartao ? QStringLiteral("COD_SUBCATEGORIA") : QStringLiteral("COD_SUBCATEGORIA_RECEB"))
            .value());
    ins.valor(QStringLiteral("COD_BANCO_PGTO"), entidade.field(QStringLiteral("COD_BANCO")).value());
    ins.valor(QStringLiteral("DES_CC"), entidade.field(QStringLiteral("DES_CC")).value());
    ins.valor(QStringLiteral("DTA_VENCIMENTO"), vencimento);
    ins.valor(QStringLiteral("VAL_PARCELA"), valorRecebido);
    ins.valor(QStringLiteral("VAL_TOTAL_NF"), valorRecebido);
    ins.valor(QStringLiteral("NUM_PARCELA"), 1);
    ins.valor(QStringLiteral("QTD_PARCELA"), 1);
    ins.literal(QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("'S'"));
    ins.valor(QStringLiteral("DES_OBSERVACAO"),
              QStringLiteral("Titulo referente a recebimento de Conta no PDV"));
    ins.valor(QStringLiteral("VAL_TESOURARIA"), valorRecebido);
    ins.valor(QStringLiteral("COD_SUPERVISOR"), 0);
    // TEF columns exist in the statement only for cards.
    if (cartao) dadosTef(ins, linha);
    ins.valor(QStringLiteral("COD_OPERADOR"), valor(linha, "COD_OPERADOR"));
    // Functions 501 to 505 share the movement type of 500, so 503 looks up 500; a type the ERP
    // lacks is written as 0.
    const TipoMovimento tipoMov = AbreTipoMov(ctx.erp, funcao >= 501 && funcao <= 505 ? 500 : funcao);
    ins.valor(QStringLiteral("COD_TIPO"), tipoMov.existe ? tipoMov.codTipo : 0);
    ins.valor(QStringLiteral("FLG_IMPORT"), QStringLiteral("N"));
    ins.valor(QStringLiteral("HRA_MOV"), HoraMovimento(linha.field(QStringLiteral("HORA_MOV")).asInt64()));
    const int sequencial = linha.field(QStringLiteral("SEQUENCIAL")).asInteger();
    // Sequence numbers below 1 are written as 1, so 0 or -2 both give 1.
    ins.valor(QStringLiteral("NUM_SEQ_FIN"), sequencial < 1 ? 1 : sequencial);

    sql::Query QryUptTabFluxo = ctx.erp.query(QStringLiteral("QryUptTabFluxo"));
    ins.prepara(QryUptTabFluxo);
    pass::AjustaTextos(ctx, QryUptTabFluxo);
    try {
      // The commit is reached only after execSql returns; on an exception control goes to the
      // handler without it.
      sql::WriteScope escrita = ctx.erp.writeScope();
      QryUptTabFluxo.execSql();
      escrita.commit();
    } catch (const std::exception& e) {
      const QString erro = pass::errorText(e);
      const QString maiusculo = erro.toUpper();
      // The receivable is there already: the coupon was read before.
      if (maiusculo.contains(QLatin1String("EXISTE")) || maiusculo.contains(QLatin1String("EXISTENTE")))
        return;
      const QString cliente = QStringLiteral(" CPF/CNPJ: ") + common::MascaraCPF(codClienteLinha);
      const QString valorTexto = QStringLiteral(" - VALOR: ") + FormataValor(valorRecebido);
      QString textoOcorrencia;
      // A checked-treasury refusal reports the customer and value only; other failures add the
      // tender detail.
      if (maiusculo.contains(QLatin1String("CONFERIDA"))) {
        textoOcorrencia = fin.stepLabel + cliente + valorTexto;
      } else if (cartao) {
        textoOcorrencia = fin.stepLabel + QStringLiteral("Finalizadora do tipo Dinheiro ") + valorTexto;
      } else {
        textoOcorrencia = fin.stepLabel + cliente + QStringLiteral(" - Nr.Cheque: ") +
                          texto(linha, "NUM_CHEQUE") + valorTexto;
      }
      // Recorded and not thrown, so the loop goes on to the next line.
      ctx.recorder.HandleError(
          {.loja = loja,
           .data = dataProc,
           .pdv = pdv,
           .cupom = cupom,
           .titulo = QStringLiteral("ERRO AO INCLUIR RECEBIMENTO ") + pass::errorClassName(e),
           .texto = textoOcorrencia,
           .mensagem = erro});
    }
  } catch (const std::exception& e) {
    registraGeral(ctx, QStringLiteral("processaRecebimento"), e);
  }
}

// Each line sets fin's tender key, kind and entity before the treasury and receipt steps read
// them; an empty cursor does nothing.
void ProcessaCuponsNaoFiscais(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  sql::RecordSet& linhas = ctx.queries.CliSelFinc2();
  try {
    if (linhas.isEmpty()) return;
    for (linhas.first(); !linhas.eof(); linhas.next()) {
      ctx.ui.setStatusLine(QStringLiteral("Inserindo Cupom não fiscal..."));
      // Reset per line so a source set while posting a previous line does not reach this one.
      fin.treasurySource = 0;
      QString chave = ChaveFinalizadora(linhas.field(QStringLiteral("COD_FINALIZADORA")).asInt64());
      // Key "00" is looked up as "01", so a tender that maps to "00" uses the entity of "01".
      if (chave == QLatin1String("00")) chave = QStringLiteral("01");
      fin.tenderKey = chave;
      const int loja = linhas.field(QStringLiteral("COD_LOJA")).asInteger();

      sql::Query& QryEntidade = ctx.queries.QryEntidade;
      // Closed and reopened per line because its key and store change; ProcessaRecebimento reads
      // its rows afterwards.
      QryEntidade.close();
      QryEntidade.setParam(QStringLiteral("DES_TECLA"), chave);
      QryEntidade.setParam(QStringLiteral("COD_LOJA"), loja);
      QryEntidade.open();
      fin.tenderKind = RetornaTipoFin(ctx, chave, loja);
      const sql::RecordSet& entidade = QryEntidade.records();
      // Zero when the ERP has no entity for this key and store.
      fin.entityCode = entidade.isEmpty() ? 0 : entidade.field(QStringLiteral("COD_ENTIDADE")).asInteger();
      ctx.debug.ModoDepuracao(QStringLiteral("ProcessaCuponsNaoFiscais Tecla ") + chave +
                              QStringLiteral(" Tipo ") + QString::number(fin.tenderKind));
      // A tender the ERP has no entity for is not the ERP's business.
      if (entidade.isEmpty()) continue;

      const int funcao = linhas.field(QStringLiteral("NUM_FUNCAO")).asInteger();
      // Functions 147 and 148 get no treasury movement here; function-148 lines name an exchange's
      // original coupon.
      if (funcao != 147 && funcao != 148) ProcessaTesouraria(ctx, fin);
      // Receipts by other tender kinds reach only the treasury.
      if (recebimento(funcao) && (fin.tenderKind == kCartao || fin.tenderKind == kCheque)) {
        ctx.ui.setStatusLine(QStringLiteral("Processando Recebimento..."));
        ProcessaRecebimento(ctx, fin);
        ctx.ui.setStatusLine(QString());
      }
    }
    ctx.ui.setStatusLine(QString());
  } catch (const std::exception& e) {
    // The status line is cleared on failure as well as at the normal end.
    ctx.ui.setStatusLine(QString());
    // A failure here ends the loop; the remaining lines are not processed in this call.
    registraGeral(ctx, QStringLiteral("ProcessaCuponsNaoFiscais"), e);
  }
}

}  // namespace pulso::posting
