/*
 * Registers a customer automatically for a cheque whose payer the ERP does not know, and finds the
 * ERP customer code for the identification typed at the register. CadastroAutomatico and
 * CadastroAutomaticoRecebimento take the current sale tender or receipt line and the entity record
 * from the pass context and run one routine, cadastra. That routine reserves a code from
 * TAB_PROXIMO_CODIGO, inserts TAB_CLIENTE, links the customer to a store in TAB_LOJA_CLIENTE, then
 * writes the cheque receivable to TAB_FLUXO, committing each statement on its own and logging its
 * failure through the recorder. Clientes keeps one search query whose rows each search leaves
 * open: BuscaCodCliNorticaNOVO tries the code, then the document as CPF and as CNPJ, then a suffix
 * match, and CalculaClienteRecebimento copies the code, name and document it finds into computed
 * columns of a receipt line.
 */
#include "posting/finance/customers.h"

#include <QDateTime>
#include <QTime>
#include <optional>
#include <stdexcept>

#include "common/dates.h"
#include "common/documents.h"
#include "common/numbers.h"
#include "common/regional.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/finance/due_dates.h"
#include "posting/finance/tender_values.h"
#include "sql/connection.h"

namespace pulso::posting {

namespace {

// The name given both to the registered customer and, as partner, to its receivable.
const QString kDescricaoCadastro = QStringLiteral("CADASTRO AUTOMATICO");

// Reads trimmed text as a 64-bit integer. Text that does not convert gives no value instead of
// throwing, so the lookups can simply skip it.
std::optional<qint64> numero(const QString& texto) {
  bool ok = false;
  const qint64 n = texto.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

// A text the routine must read as a number fails like the ERP's own conversion.
qint64 numeroOuFalha(const QString& texto) {
  if (const auto n = numero(texto)) return *n;
  // The exception reaches the catch-all of cadastra or BuscaCodCliNorticaNOVO, which logs it and
  // abandons the rest of that routine.
  throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
}

// A document is compared with LIKE, so a pattern character typed at the register would turn
// it into a search for many customers ("%" any text, "_" any character, "[" a class on SQL
// Server). No document contains them: such a text finds nobody.
bool temCuringa(const QString& texto) {
  return texto.contains(QLatin1Char('%')) || texto.contains(QLatin1Char('_')) ||
         texto.contains(QLatin1Char('['));
}

// True when every character is '0', as in "00000000000". The lookup uses it to skip a document
// that names nobody.
bool soZeros(const QString& texto) {
  for (const QChar c : texto) {
    if (c != QLatin1Char('0')) return false;
  }
  return true;
}

// A column the record set may not carry (the receipt lines have no supervisor, and the
// computed customer columns exist only once filled) reads as null.
sql::Field campo(const sql::RecordSet& rs, const QString& nome) {
  return rs.hasColumn(nome) ? rs.field(nome) : sql::Field();
}

// Adds a missing column so that a later setValue on it has somewhere to go. A column that is
// already there keeps its values.
void garanteColuna(sql::RecordSet& rs, const QString& nome) {
  if (!rs.hasColumn(nome)) rs.addColumn(nome);
}

// These are the errors a registration treats as expected and does not log: any text mentioning
// EXISTE, and, when `conferida` is set, CONFERIDA. Upper-casing first makes the match ignore case.
bool recusaConhecida(const QString& erro, bool conferida) {
  const QString texto = erro.toUpper();
  return texto.contains(QLatin1String("EXISTE")) || texto.contains(QLatin1String("EXISTENTE")) ||
         (conferida && texto.contains(QLatin1String("CONFERIDA")));
}

// What distinguishes the sale tender from the receipt line.
struct Variante {
  QString rotina;           // the routine's name in the counter's occurrence
  QString rotinaMinuscula;  // and in the catch-all occurrence
  bool recebimento = false;
};

// The cheque fields of the receivable, later bound to TAB_FLUXO by cadastra.
struct Cheque {
  QString documento;
  QVariant banco;
  QString codBarra;
  QVariant tipoAceite;
  QVariant valParcela;
  QVariant vencimento;
  QString flgAceite;
};

// Takes the number and bank from the first source present: the CMC7 line, then the typed bank with
// NUM_CHEQUE, then the TEF bank with NUM_CHEQUE_TEF. For CMC7 digits "001" + "12345678" + "987654"
// + ..., the bank text is "001" and the document is "987654".
Cheque dadosCheque(db::ErpDataModule& erp, const sql::RecordSet& linha, const sql::RecordSet& entidade,
                   double valParcela) {
  Cheque c;
  const QString cmc7 = linha.field(QStringLiteral("NUM_CMC7")).asString();
  const QString digitos = common::SomenteNumeros(cmc7);
  const QString bancoTef = linha.field(QStringLiteral("NUM_BANCO_TEF")).asString();
  const int numBanco = linha.field(QStringLiteral("NUM_BANCO")).asInteger();
  std::optional<QString> bancoTexto;
  if (!common::TiraBrancos(cmc7).isEmpty()) {
    // Characters 12 to 17 of the digit string are taken as the cheque number. A CMC7 with fewer
    // digits yields a shorter or empty number.
    c.documento = digitos.mid(11, 6);
    bancoTexto = digitos.left(3);
  } else if (numBanco != 0) {
    c.documento = linha.field(QStringLiteral("NUM_CHEQUE")).asString();
    bancoTexto = QString::number(numBanco);
  } else if (!common::TiraBrancos(bancoTef).isEmpty()) {
    c.documento = linha.field(QStringLiteral("NUM_CHEQUE_TEF")).asString();
    bancoTexto = common::SomenteNumeros(bancoTef).left(3);
  } else {
    // Neither line, bank nor TEF bank: still a cheque of this value and date, of an unknown bank.
    c.documento = linha.field(QStringLiteral("NUM_CHEQUE")).asString();
  }
  // Bank 999 stays unless the derived bank parses and BancoCadastrado confirms it, so an
  // unregistered bank such as 777 posts as 999. A bank text that is not a number, such as empty
  // digits, throws instead.
  c.banco = 999;
  if (bancoTexto) {
    const qint64 banco = numeroOuFalha(*bancoTexto);
    if (BancoCadastrado(erp, banco)) c.banco = banco;
  }
  // The bar code keeps every digit of the CMC7.
  c.codBarra = digitos;
  c.tipoAceite = 4;
  c.valParcela = valParcela;
  const sql::Field dataDep = linha.field(QStringLiteral("DATADEP"));
  // A deposit date that is null, invalid or the empty date does not count. The due date then comes
  // from the entity's payment condition, counted from the processing date.
  if (!dataDep.isNull() && dataDep.asDate().isValid() && dataDep.asDate() != common::kEmptyDate()) {
    c.vencimento = dataDep.asDate();
  } else {
    c.vencimento = CalculaVencimento(erp, entidade.field(QStringLiteral("NUM_CONDICAO")).asInteger(),
                                     entidade.field(QStringLiteral("COD_CONDICAO")).asInteger(),
                                     entidade.field(QStringLiteral("NUM_DIA_BASE")).asInteger(),
                                     linha.field(QStringLiteral("DATAPROC")).asDate());
  }
  // The cheque is flagged as accepted only when some CMC7 text was read.
  c.flgAceite = cmc7.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
  return c;
}

// Writes one receivable per cheque. The account type (1), partner type (0) and sale-read flag
// ('S') are fixed in the SQL; cadastra binds the rest.
const char* const kInsereFluxo =
    "INSERT INTO TAB_FLUXO (COD_LOJA, TIPO_CONTA, TIPO_PARCEIRO, COD_PARCEIRO, DES_PARCEIRO, NUM_CGC_CPF, "
    "NUM_CGC_CPF_TITULAR, DES_TITULAR, COD_ENTIDADE, DTA_EMISSAO, DTA_ENTRADA, NUM_PEDIDO, NUM_DOCTO, "
    "COD_BANCO, "
    "COD_BARRA, FLG_ACEITE, TIPO_ACEITE, NUM_PDV, NUM_CUPOM_FISCAL, NUM_CONDICAO, COD_CONDICAO, "
    "COD_CATEGORIA, "
    "COD_SUBCATEGORIA, COD_BANCO_PGTO, DES_CC, DTA_VENCIMENTO, VAL_PARCELA, VAL_TOTAL_NF, NUM_PARCELA, "
    "QTD_PARCELA, "
    "FLG_LEITURA_VDA, VAL_TESOURARIA, COD_TIPO, HRA_MOV, COD_SUPERVISOR, NUM_SEQ_FIN, COD_OPERADOR) VALUES "
    "(:COD_LOJA, 1, 0, :COD_PARCEIRO, :DES_PARCEIRO, :NUM_CGC_CPF, :NUM_CGC_CPF_TITULAR, :DES_TITULAR, "
    ":COD_ENTIDADE, :DTA_EMISSAO, :DTA_ENTRADA, :NUM_PEDIDO, :NUM_DOCTO, :COD_BANCO, :COD_BARRA, "
    ":FLG_ACEITE, "
    ":TIPO_ACEITE, :NUM_PDV, :NUM_CUPOM_FISCAL, :NUM_CONDICAO, :COD_CONDICAO, :COD_CATEGORIA, "
    ":COD_SUBCATEGORIA, "
    ":COD_BANCO_PGTO, :DES_CC, :DTA_VENCIMENTO, :VAL_PARCELA, :VAL_TOTAL_NF, :NUM_PARCELA, :QTD_PARCELA, "
    "'S', "
    ":VAL_TESOURARIA, :COD_TIPO, :HRA_MOV, :COD_SUPERVISOR, :NUM_SEQ_FIN, :COD_OPERADOR)";

// Runs one statement in a transaction of its own; the failure goes to `falhou`.
template <typename Falha>
void executaSozinho(db::ErpDataModule& erp, sql::Query& qry, Falha falhou) {
  // If execSql throws, commit is never reached. The failure is consumed here, so the caller goes
  // on to its next step either way.
  try {
    sql::WriteScope escrita = erp.writeScope();
    qry.execSql();
    escrita.commit();
  } catch (const std::exception& e) {
    falhou(e);
  }
}

// How many codes a registration tries before it gives up on codes the ERP already gave out.
constexpr int kCodigosTentados = 10;

// The ERP refusing a customer (code) that exists: its own text, or the key's.
bool codigoExistente(const QString& erro) {
  // Upper-casing lets the ERP's own message and the usual duplicate-key texts of the database
  // match alike.
  const QString texto = erro.toUpper();
  return texto.contains(QLatin1String("EXISTE")) || texto.contains(QLatin1String("PRIMARY OR UNIQUE KEY")) ||
         texto.contains(QLatin1String("DUPLICATE KEY")) || texto.contains(QLatin1String("UNIQUE CONSTRAINT"));
}

// A code of 0 with avancou false is what a missing counter row produces.
struct ReservaCodigo {
  int codigo = 0;
  bool avancou = false;  // the counter moved past it
};

// The next customer code (the store's own counter, else the first one), read and advanced in
// one transaction: a run cut off in between cannot hand the same code out twice. The counter
// of every store moves on, as in the ERP's own registration.
ReservaCodigo reservaCodigo(db::ErpDataModule& erp, log::Recorder& recorder, const LinhaCadastro& dados,
                            const Variante& v, bool avisaSemContador) {
  const sql::RecordSet& linha = dados.linha;
  const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
  const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
  const int cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
  const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
  ReservaCodigo reserva;
  // The read and the increment share this write scope, which is committed at the end.
  sql::WriteScope escrita = erp.writeScope();
  sql::Query QryProxCod = erp.query(QStringLiteral("QryProxCod"));
  QryProxCod.setSql(QStringLiteral(
      "SELECT COD_LOJA, PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA' "));
  QryProxCod.open();
  sql::RecordSet& CliProxCod = QryProxCod.records();
  // With no counter rows the code stays 0. The warning is raised only when the caller asks for it,
  // so retries do not repeat it.
  if (CliProxCod.isEmpty()) {
    if (avisaSemContador) {
      recorder.HandleError(
          {.loja = loja,
           .data = dataProc,
           .pdv = pdv,
           .cupom = cupom,
           .titulo = QStringLiteral("Valor Próx.Código não encontrado."),
           .texto = dados.stepLabel,
           .mensagem = QStringLiteral("Nr.Cheque ") + linha.field(QStringLiteral("NUM_CHEQUE")).asString(),
           .tipo = log::kAvisoPulso,
           .verificaConexao = false});
    }
  } else {
    // The first row's value is the fallback. The loop replaces it with the row of the line's
    // store, if there is one.
    reserva.codigo = CliProxCod.field(QStringLiteral("PROXIMO_VALOR")).asInteger();
    for (CliProxCod.first(); !CliProxCod.eof(); CliProxCod.next()) {
      if (CliProxCod.field(QStringLiteral("COD_LOJA")).asInteger() == loja) {
        reserva.codigo = CliProxCod.field(QStringLiteral("PROXIMO_VALOR")).asInteger();
        break;
      }
    }
  }
  sql::Query SQLUpdProxCod = erp.query(QStringLiteral("SQLUpdProxCod"));
  // There is no store filter: every store's counter for this field moves by one, even though only
  // one value was used.
  SQLUpdProxCod.setSql(QStringLiteral(
      "UPDATE TAB_PROXIMO_CODIGO SET PROXIMO_VALOR = PROXIMO_VALOR+1 WHERE CAMPO = 'CLI_CPREF_LNEGRA' "));
  try {
    SQLUpdProxCod.execSql();
    // An UPDATE with no row to change does not count as advancing, so the caller will not retry
    // and receive the same code again.
    reserva.avancou = !CliProxCod.isEmpty();
  } catch (const std::exception& e) {
    recorder.HandleError({.loja = loja,
                          .data = dataProc,
                          .pdv = pdv,
                          .cupom = cupom,
                          .titulo = v.rotina,
                          .texto = QStringLiteral("Erro na execução da procedure ") + v.rotina +
                                   QStringLiteral(" - SQLUpdProxCod"),
                          .mensagem = pass::errorText(e)});
  }
  // The scope is committed even when the UPDATE failed, so the code that was read is still
  // returned, with avancou false.
  escrita.commit();
  return reserva;
}

// Runs the steps numbered in its own comments. Each insert commits alone, so a failed link or
// receivable does not undo the customer. Anything thrown outside those inserts, such as a
// non-numeric customer code, lands in the final catch.
void cadastra(db::ErpDataModule& erp, log::Recorder& recorder, const LinhaCadastro& dados,
              const Variante& v) {
  // Registration is switched off unless StatusCli is 1.
  if (erp.defaults.StatusCli != 1) return;
  try {
    sql::RecordSet& linha = dados.linha;
    const sql::RecordSet& entidade = dados.entidade;
    const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
    const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
    const int cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
    const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
    const QString numCheque = linha.field(QStringLiteral("NUM_CHEQUE")).asString();
    const int codStPdv = erp.defaults.CodStPdv;

    // 2-3. The document and whether it is a company.
    if (linha.field(QStringLiteral("COD_CLIENTE")).asString().isEmpty()) {
      // Writes back into the caller's line: an empty customer becomes "0" for the remaining steps
      // and for later readers of the line.
      linha.setValue(QStringLiteral("COD_CLIENTE"), QStringLiteral("0"));
    }
    const QString codCliente = linha.field(QStringLiteral("COD_CLIENTE")).asString();
    QString documento;
    QString flgEmpresa;
    // A cheque document shorter than 12 characters means a person. The customer text then goes
    // through numeroOuFalha, so blanks and leading zeros are dropped before padding to 11 and
    // non-numeric text throws. Otherwise the text is padded to 14 as it stands, as a company.
    if (linha.field(QStringLiteral("NUM_CPFCGC_CHEQ")).asString().size() < 12) {
      documento = common::PreencheZeros(QString::number(numeroOuFalha(codCliente)), 11);
      flgEmpresa = QStringLiteral("N");
    } else {
      documento = common::PreencheZeros(codCliente, 14);
      flgEmpresa = QStringLiteral("S");
    }

    const QString naoIncluido = dados.stepLabel + QStringLiteral(" Cliente ") + codCliente +
                                QStringLiteral(" não cadastrado no Conc. ") + QStringLiteral(" Nr.Cheque ") +
                                numCheque + QStringLiteral(" Cod Status PDV: ") + QString::number(codStPdv) +
                                QStringLiteral(" não incluído.");
    // Logs a refused insert with the line's store, coupon and the not-included text.
    auto registraRecusa = [&](const QString& titulo, const std::exception& e) {
      recorder.HandleError({.loja = loja,
                            .data = dataProc,
                            .pdv = pdv,
                            .cupom = cupom,
                            .titulo = titulo + pass::errorClassName(e),
                            .texto = naoIncluido,
                            .mensagem = pass::errorText(e)});
    };
    // Builds the failure handler for one insert: expected refusals (see recusaConhecida) stay
    // silent, and the rest are logged under `titulo`.
    auto recusa = [&](const QString& titulo) {
      return [&, titulo](const std::exception& e) {
        if (recusaConhecida(pass::errorText(e), true)) return;
        registraRecusa(titulo, e);
      };
    };

    // 4. The customer, in the city of the first active store, under a code of its own: a code
    // the ERP already gave to somebody else is passed over for the next one, since the cheque
    // would otherwise be owed by that other customer.
    const sql::RecordSet& lojas = erp.CliLoja();
    sql::Query SQLInsCliente = erp.query(QStringLiteral("SQLInsCliente"));
    SQLInsCliente.setSql(
        QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_EST_CIVIL, "
                       "VAL_LIMITE_CREDITO, FLG_PROFISSAO, "
                       "FLG_RESIDENCIA, FLG_SEXO, FLG_EMPRESA, COD_CIDADE, DES_SIGLA, COD_STATUS_PDV) "
                       "VALUES(:CodCli, :DESCLI, "
                       ":NUMCPF, :FlgEstC, :LimCRD, :FlgProf, :FlgRes, :FlgSex, :FlgEmpresa, :CodCid, "
                       ":DES_SIGLA, :CodStPDV)"));
    SQLInsCliente.setParam(QStringLiteral("DESCLI"), kDescricaoCadastro);
    SQLInsCliente.setParam(QStringLiteral("NUMCPF"), documento);
    SQLInsCliente.setParam(QStringLiteral("FlgEstC"), 4);
    SQLInsCliente.setParam(QStringLiteral("LimCRD"), erp.defaults.CrPadrao);
    SQLInsCliente.setParam(QStringLiteral("FlgProf"), 6);
    SQLInsCliente.setParam(QStringLiteral("FlgRes"), 5);
    SQLInsCliente.setParam(QStringLiteral("FlgSex"), 0);
    SQLInsCliente.setParam(QStringLiteral("FlgEmpresa"), flgEmpresa);
    // City and state are read from row 0 of CliLoja, whichever store the line belongs to.
    SQLInsCliente.setParam(QStringLiteral("CodCid"),
                           lojas.value(0, lojas.columnIndex(QStringLiteral("COD_CIDADE"))));
    SQLInsCliente.setParam(QStringLiteral("DES_SIGLA"),
                           lojas.value(0, lojas.columnIndex(QStringLiteral("DES_SIGLA"))));
    SQLInsCliente.setParam(QStringLiteral("CodStPDV"), codStPdv);

    int novoCodigo = 0;
    // Each pass reserves a fresh code and tries the insert. codigoOcupado carries the outcome. It
    // stays unset when the insert succeeded or failed for another reason, which ends the loop with
    // this code. It holds a text when the code is taken and a retry is allowed, and is empty when
    // registration gives up. Example: with the counter at 500 and codes 500 and 501 taken, passes
    // 1 and 2 fail as duplicates and pass 3 inserts 502.
    for (int tentativa = 1;; ++tentativa) {
      // Only the first pass warns about a missing counter.
      const ReservaCodigo reserva = reservaCodigo(erp, recorder, dados, v, tentativa == 1);
      novoCodigo = reserva.codigo;
      SQLInsCliente.setParam(QStringLiteral("CodCli"), novoCodigo);
      std::optional<QString> codigoOcupado;
      executaSozinho(erp, SQLInsCliente, [&](const std::exception& e) {
        if (codigoExistente(pass::errorText(e))) {
          // Passed over while the counter moves on; a counter that cannot move would hand out
          // the same code again, and after a few codes in use the cheque is left unposted.
          if (reserva.avancou && tentativa < kCodigosTentados) {
            codigoOcupado = pass::errorText(e);
            return;
          }
          registraRecusa(QStringLiteral("Erro ao incluir CAD.AUTOMATICO. "), e);
          // The empty text marks giving up. A retry text is never empty, because codigoExistente
          // only matches messages containing one of its words.
          codigoOcupado = QString();
          return;
        }
        // Any other failure goes through the usual filter. codigoOcupado stays unset, so the store
        // link and receivable below still run with this code.
        recusa(QStringLiteral("Erro ao incluir CAD.AUTOMATICO. "))(e);
      });
      if (!codigoOcupado) break;
      if (codigoOcupado->isEmpty()) return;
    }

    // 5. Its link to the store.
    sql::Query SQLInsLojaCliente = erp.query(QStringLiteral("SQLInsLojaCliente"));
    SQLInsLojaCliente.setSql(
        QStringLiteral("INSERT INTO TAB_LOJA_CLIENTE (COD_CLIENTE, COD_LOJA) VALUES (:NEdtCod, :CodLoja)"));
    SQLInsLojaCliente.setParam(QStringLiteral("NEdtCod"), novoCodigo);
    // The store comes from the caller (the items' store for sales), which may differ from the
    // line's COD_LOJA.
    SQLInsLojaCliente.setParam(QStringLiteral("CodLoja"), dados.lojaCliente);
    executaSozinho(erp, SQLInsLojaCliente, recusa(QStringLiteral("Erro ao incluir CAD.CLIENTE-LOJA. ")));

    // 7. The cheque receivable against the new customer.
    const double valRecebFin = linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat();
    // Sales post VAL_RECEBIDO as the cheque value and receipts post VAL_RECEB_FIN. The treasury
    // value is VAL_RECEB_FIN either way.
    const double valTotal =
        v.recebimento ? valRecebFin : linha.field(QStringLiteral("VAL_RECEBIDO")).asFloat();
    const Cheque cheque = dadosCheque(erp, linha, entidade, valTotal);
    const int funcao = linha.field(QStringLiteral("NUM_FUNCAO")).asInteger();
    // Receipts keep their function as the movement type. Sales fold function families into one:
    // 503 becomes 500, 1112 or 1509 becomes 1110, and any other value stays as it is.
    int tipo = funcao;
    if (!v.recebimento) {
      if (funcao >= 501 && funcao <= 505) {
        tipo = 500;
      } else if ((funcao >= 1111 && funcao <= 1114) || funcao == 1506 || funcao == 1509) {
        tipo = 1110;
      }
    }
    // Emission and entry dates both take the processing day, without its time.
    const QDate dataMov = dataProc.date();
    sql::Query QryUptTabFluxo = erp.query(QStringLiteral("QryUptTabFluxo"));
    QryUptTabFluxo.setSql(QString::fromLatin1(kInsereFluxo));
    // Binds one named parameter of the TAB_FLUXO insert.
    auto p = [&QryUptTabFluxo](const char* nome, const QVariant& valor) {
      QryUptTabFluxo.setParam(QString::fromLatin1(nome), valor);
    };
    p("COD_LOJA", loja);
    p("COD_PARCEIRO", novoCodigo);
    p("DES_PARCEIRO", kDescricaoCadastro);
    p("NUM_CGC_CPF", documento);
    // Holder document and name are read through campo, because only receipt lines prepared by
    // CalculaClienteRecebimento are sure to carry these columns.
    p("NUM_CGC_CPF_TITULAR", campo(linha, QStringLiteral("NUMCGC")).asString());
    p("DES_TITULAR", campo(linha, QStringLiteral("NOME")).asString());
    p("COD_ENTIDADE", entidade.field(QStringLiteral("COD_ENTIDADE")).value());
    p("DTA_EMISSAO", dataMov);
    p("DTA_ENTRADA", dataMov);
    // The coupon number serves as both the order number and the fiscal coupon number.
    p("NUM_PEDIDO", cupom);
    p("NUM_DOCTO", cheque.documento);
    p("COD_BANCO", cheque.banco);
    p("COD_BARRA", cheque.codBarra);
    p("FLG_ACEITE", cheque.flgAceite);
    p("TIPO_ACEITE", cheque.tipoAceite);
    p("NUM_PDV", pdv);
    p("NUM_CUPOM_FISCAL", cupom);
    p("NUM_CONDICAO", entidade.field(QStringLiteral("NUM_CONDICAO")).value());
    p("COD_CONDICAO", entidade.field(QStringLiteral("COD_CONDICAO")).value());
    p("COD_CATEGORIA", entidade.field(QStringLiteral("COD_CATEGORIA")).value());
    p("COD_SUBCATEGORIA", entidade.field(QStringLiteral("COD_SUBCATEGORIA")).value());
    p("COD_BANCO_PGTO", entidade.field(QStringLiteral("COD_BANCO")).value());
    p("DES_CC", entidade.field(QStringLiteral("DES_CC")).value());
    p("DTA_VENCIMENTO", cheque.vencimento);
    p("VAL_PARCELA", cheque.valParcela);
    p("VAL_TOTAL_NF", valTotal);
    p("NUM_PARCELA", 1);
    p("QTD_PARCELA", 1);
    p("VAL_TESOURARIA", valRecebFin);
    p("COD_TIPO", AbreTipoMov(erp, tipo).codTipo);
    p("HRA_MOV", HoraMovimento(linha.field(QStringLiteral("HORA_MOV")).asInteger()));
    p("COD_SUPERVISOR", campo(linha, QStringLiteral("COD_SUPERVISOR")).value());
    p("NUM_SEQ_FIN", linha.field(QStringLiteral("SEQUENCIAL")).value());
    p("COD_OPERADOR", linha.field(QStringLiteral("COD_OPERADOR")).value());
    // The failure log carries the masked document, the cheque number and the treasury value, so
    // the unposted cheque can be found.
    executaSozinho(erp, QryUptTabFluxo, [&](const std::exception& e) {
      recorder.HandleError({.loja = loja,
                            .data = dataProc,
                            .pdv = pdv,
                            .cupom = cupom,
                            .titulo = QStringLiteral("ERRO AO INCLUIR FINANCEIRO ") + pass::errorClassName(e),
                            .texto = dados.stepLabel + QStringLiteral(" CPF/CNPJ: ") +
                                     common::MascaraCPF(codCliente) + QStringLiteral(" - Nr.Cheque: ") +
                                     numCheque + QStringLiteral(" - VALOR: ") + FormataValor(valRecebFin),
                            .mensagem = pass::errorText(e)});
    });
  } catch (const std::exception& e) {
    // Anything thrown outside the self-contained inserts is reported under the lower-case routine
    // name, and the remaining steps are skipped.
    recorder.falhaNaProcedure(v.rotinaMinuscula, e);
  }
}

}  // namespace

// Shapes the text as an 11-character CPF with DireitaTexto and PreencheZeros. The lookup compares
// the result with NUM_CGC.
QString FormaCPF(const QString& texto) { return common::PreencheZeros(common::DireitaTexto(texto, 11), 11); }

// The 14-character CNPJ counterpart of FormaCPF.
QString FormaCNPJ(const QString& texto) { return common::PreencheZeros(common::DireitaTexto(texto, 14), 14); }

// The query matches a document by LIKE, or a code only for customers flagged FLG_ENVIA_CODIGO =
// 'S'. Ordering by that flag in descending order puts flagged rows first, so the first row, which
// the callers read, prefers them.
Clientes::Clientes(db::ErpDataModule& erp, log::Recorder& recorder)
    : QryCodCliNortica(erp.query(QStringLiteral("QryCodCliNortica"))), erp_(erp), recorder_(recorder) {
  QryCodCliNortica.setSql(
      QStringLiteral("SELECT COD_CLIENTE, COD_CONVENIO, DES_CLIENTE, NUM_CGC, NUM_CONDICAO, COD_CONDICAO, "
                     "NUM_DIA_FECHA FROM "
                     "TAB_CLIENTE WHERE NUM_CGC LIKE :STR_CGC_CPF_COD OR (COD_CLIENTE = :INT_CGC_CPF_COD AND "
                     "FLG_ENVIA_CODIGO = "
                     "'S') ORDER BY FLG_ENVIA_CODIGO DESC"));
}

// The identification typed at the register is only ever bound as a parameter.
bool Clientes::pesquisa(const QString& documento, qint64 codigo) {
  // Closes first so the new parameters take effect. The rows are left open for the caller to read.
  QryCodCliNortica.close();
  QryCodCliNortica.setParam(QStringLiteral("STR_CGC_CPF_COD"), documento);
  QryCodCliNortica.setParam(QStringLiteral("INT_CGC_CPF_COD"), codigo);
  QryCodCliNortica.open();
  return !QryCodCliNortica.isEmpty();
}

// Returns the COD_CLIENTE of the first row found, or 0 when nothing matches or a step throws.
int Clientes::BuscaCodCliNorticaNOVO(const QString& CodCliente) {
  try {
    QString t = CodCliente;
    bool achou = false;
    QryCodCliNortica.close();

    // By code, for customers that allow it. A code that cannot be searched is just not found.
    if (!t.isEmpty() && t != QLatin1String("0") && t.size() <= 10) {
      if (const auto codigo = numero(t)) {
        try {
          achou = pesquisa(QStringLiteral("-1"), *codigo);
        } catch (const std::exception& e) {
          // A failed code search is dropped, and the document searches below still run.
          QryCodCliNortica.close();
        }
      }
    }

    if (!achou) {
      if (t.isEmpty()) {
        // An empty text falls back to the cash customer's partner code.
        t = QString::number(campo(erp_.CliCliAvista(), QStringLiteral("COD_PARCEIRO")).asInt64());
      }
      // Only a text of up to 8 characters also searches by code; longer texts bind code 0. A short
      // text that is not a number, such as "12A", throws in numeroOuFalha and ends in the catch
      // with 0.
      QString c = QStringLiteral("0");
      if (t.size() <= 8) c = t;
      // A text shorter than 12 characters tries the CPF form first and then the CNPJ form; 12 or
      // more, the reverse.
      const bool curto = t.size() < 12;
      QString d = curto ? FormaCPF(t) : FormaCNPJ(t);
      // An all-zero document ("0", or the cash customer's code when there is none) names nobody.
      if (!soZeros(d) && !temCuringa(d)) {
        const qint64 codigo = numeroOuFalha(c);
        achou = pesquisa(d, codigo);
        if (!achou) {
          d = curto ? FormaCNPJ(t) : FormaCPF(t);
          achou = pesquisa(d, codigo);
        }
        if (!achou) {
          // The last try matches any document ending in the number without its leading zeros. For
          // example, d "00012345678" gives n 12345678 and the pattern "%12345678". A number of
          // fewer than 7 digits is searched only when, padded, it is a valid CNPJ or CPF.
          const qint64 n = numero(d).value_or(0);
          const QString semZeros = QString::number(n);
          const bool documentoValido = common::ValidaCNPJ(common::ZerosInteiro(n, 14)) ||
                                       common::ValidaCPF(common::ZerosInteiro(n, 11));
          // A document that is no number would end up searching for every document ending in 0.
          if (n > 0 && (semZeros.size() >= 7 || documentoValido)) {
            achou = pesquisa(QLatin1Char('%') + semZeros, codigo);
          }
        }
      }
    }
    // Takes the first row, so a flagged code match wins over a document match.
    return achou ? CliCodCliNortica().field(QStringLiteral("COD_CLIENTE")).asInteger() : 0;
  } catch (const std::exception& e) {
    // Leaves the query closed, so a failed search leaves no rows from an earlier search behind.
    QryCodCliNortica.close();
    recorder_.falhaNaFunction(QStringLiteral("BuscaCodCliNorticaNOVO"), e);
    return 0;
  }
}

// The three columns are added even when the line has no current row, so later reads always find
// them.
void Clientes::CalculaClienteRecebimento(sql::RecordSet& linha) {
  garanteColuna(linha, QStringLiteral("CODCLI_NORTICA"));
  garanteColuna(linha, QStringLiteral("NOME"));
  garanteColuna(linha, QStringLiteral("NUMCGC"));
  if (linha.recNo() < 0) return;
  const QString codCliente = linha.field(QStringLiteral("COD_CLIENTE")).asString();
  // A customer of "0" takes the cash customer. Any other text, empty included, goes through the
  // search, whose result rows supply the name and document.
  if (codCliente != QLatin1String("0")) {
    const int codigo = BuscaCodCliNorticaNOVO(codCliente);
    linha.setValue(QStringLiteral("CODCLI_NORTICA"), codigo);
    linha.setValue(QStringLiteral("NOME"),
                   campo(CliCodCliNortica(), QStringLiteral("DES_CLIENTE")).asString());
    linha.setValue(QStringLiteral("NUMCGC"), campo(CliCodCliNortica(), QStringLiteral("NUM_CGC")).asString());
  } else {
    const sql::RecordSet& avista = erp_.CliCliAvista();
    linha.setValue(QStringLiteral("CODCLI_NORTICA"),
                   campo(avista, QStringLiteral("COD_PARCEIRO")).asInteger());
    linha.setValue(QStringLiteral("NOME"), campo(avista, QStringLiteral("DES_PARCEIRO")).asString());
    linha.setValue(QStringLiteral("NUMCGC"), campo(avista, QStringLiteral("NUM_CGC_CPF")).asString());
  }
}

// Sale variant: the movement type is mapped from the function, and VAL_RECEBIDO is the cheque
// value.
void CadastroAutomatico(db::ErpDataModule& erp, log::Recorder& recorder, const LinhaCadastro& dados) {
  cadastra(erp, recorder, dados,
           Variante{QStringLiteral("CadastroAutomatico"), QStringLiteral("cadastroAutomatico"), false});
}

// Receipt variant: the function itself is the movement type, and VAL_RECEB_FIN is the cheque
// value.
void CadastroAutomaticoRecebimento(db::ErpDataModule& erp, log::Recorder& recorder,
                                   const LinhaCadastro& dados) {
  cadastra(erp, recorder, dados,
           Variante{QStringLiteral("CadastroAutomaticoRecebimento"),
                    QStringLiteral("cadastroAutomaticoRecebimento"), true});
}

namespace {
// A missing or null store column reads as 0.
int lojaDaLinha(const sql::RecordSet& rs, const QString& coluna) {
  const sql::Field f = campo(rs, coluna);
  return f.isNull() ? 0 : f.asInteger();
}
}  // namespace

void CadastroAutomatico(pass::PassContext& ctx) {
  // The sale tender line comes from CliSelFinc and its entity record from QryEntidade.
  sql::RecordSet& linha = ctx.queries.CliSelFinc();
  const sql::RecordSet& itens = ctx.queries.CliItens();
  // The coupon's items carry the same store as its tenders; a coupon without items still
  // links the customer to the tender's store.
  const int loja = itens.isEmpty() ? lojaDaLinha(linha, QStringLiteral("COD_LOJA"))
                                   : lojaDaLinha(itens, QStringLiteral("CodLoja"));
  CadastroAutomatico(ctx.erp, ctx.recorder,
                     LinhaCadastro{linha, ctx.queries.QryEntidade.records(), loja, ctx.stepLabel});
}

void CadastroAutomaticoRecebimento(pass::PassContext& ctx) {
  // A receipt line has no items, so the customer is linked to the line's own store.
  sql::RecordSet& linha = ctx.queries.CliSelFinc2();
  CadastroAutomaticoRecebimento(ctx.erp, ctx.recorder,
                                LinhaCadastro{linha, ctx.queries.QryEntidade.records(),
                                              lojaDaLinha(linha, QStringLiteral("COD_LOJA")), ctx.stepLabel});
}

}  // namespace pulso::posting
