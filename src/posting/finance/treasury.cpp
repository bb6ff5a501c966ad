/*
 * Writes the drawer movements of one tender line into TAB_CAIXA_MOV_TEMP. ProcessaTesouraria works
 * in two phases. The first picks the line (sale tenders or non-fiscal), stops on an Oracle opening
 * document without a count or on a checked treasury, reads the Tender and maps the POS function to
 * an ERP movement type. The second opens that type, chooses the entity and its kind K, then plans
 * a main movement, an optional kind-7 change and a change-given movement. Each insert runs in its
 * own transaction through `executa`, and its refusal handler chooses between silence, a warning
 * and an error, so one refused row does not stop the next.
 */
#include "posting/finance/treasury.h"

#include <QVariant>
#include <cmath>
#include <optional>

#include "common/dates.h"
#include "common/numbers.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/financial_posting_context.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "pass/pos_sql_variant.h"
#include "pass/processed_flags.h"
#include "posting/finance/analytic_receivables.h"
#include "posting/finance/financial_dispatch.h"
#include "posting/finance/tender_values.h"
#include "posting/sales/fiscal_register.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// The movement type written for sales. Functions 1111 to 1114, 1506 and 1509 are folded into it.
constexpr int kVenda = 1110;
// The movement type of the change on kind-7 entities.
constexpr int kTrocoKind7 = 95;
// The movement type of the change given out of the drawer.
constexpr int kTroco = 99;
// Zanthus versions above this one keep the change inside the net amount of a cash sale.
constexpr int kVersaoTrocoNoLiquido = 1121039;

// STATUS_ONLINE is always 'S'. Every other column is bound by `insere`.
const char* const kInsereTesouraria =
    "INSERT INTO TAB_CAIXA_MOV_TEMP (COD_LOJA, COD_CAIXA, DTA_MOV, HRA_MOV, COD_OPERADOR, COD_ENTIDADE, "
    "COD_TIPO, "
    "STATUS_MOV, VALOR_MOV, STATUS_ONLINE, NUM_SEQ, NUM_CUPOM_FISCAL, NUM_TIPO_TROCO) VALUES (:CODLOJA, "
    ":CODCAIXA, "
    ":DTAMOV, :HRAMOV, :CODOPER, :CODENT, :CODTPO, :STATUS, :VALORMOV, 'S', :NUM_SEQ, :NUM_CUPOM_FISCAL, "
    ":NUM_TIPO_TROCO)";

// The tender line as the treasury reads it. Amounts are held to four decimals, like the
// ERP's currency values.
struct Tender {
  QDateTime dataProc;
  int funcao = 0;
  int pdv = 0;
  int loja = 0;
  QVariant operador;
  int cupom = 0;
  QVariant sequencial;
  // The register's HHMM time, turned into a time only when a movement is inserted.
  qint64 horaMov = 0;
  double liquido = 0;
  double troco = 0;
  double recebido = 0;
};

// Every amount read or written is rounded to four decimals, so 1.23456 becomes 1.2346.
double moeda(double valor) { return common::Arredonda(4, valor); }

Tender leTender(const sql::RecordSet& linha) {
  Tender v;
  v.dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
  v.funcao = linha.field(QStringLiteral("NUM_FUNCAO")).asInteger();
  v.pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
  v.loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
  v.operador = linha.field(QStringLiteral("COD_OPERADOR")).value();
  v.cupom = linha.field(QStringLiteral("NUM_CUPOM")).asInteger();
  v.sequencial = linha.field(QStringLiteral("SEQUENCIAL")).value();
  v.horaMov = linha.field(QStringLiteral("HORA_MOV")).asInt64();
  v.liquido = moeda(linha.field(QStringLiteral("VAL_RECEB_FIN")).asFloat());
  v.troco = moeda(linha.field(QStringLiteral("VAL_TROCO")).asFloat());
  // A non-fiscal line has one amount only: what it received is its amount.
  v.recebido = linha.hasColumn(QStringLiteral("VAL_RECEBIDO"))
                   ? moeda(linha.field(QStringLiteral("VAL_RECEBIDO")).asFloat())
                   : v.liquido;
  return v;
}

// One row of TAB_CAIXA_MOV_TEMP.
struct Movimento {
  int codTipo = 0;
  QString status;
  double valor = 0;
  QVariant numSeq;
  // 1 when the movement type is 60, 80 or 500, and 0 otherwise. Only the change-given movement
  // sets it.
  int tipoTroco = 0;
};

// QrQtdDocFiscal: the opening documents (function 155) the POS counted for the coupon.
int qtdDocFiscal(pass::PassContext& ctx, const QDateTime& dataProc, int pdv, int loja, int cupom) {
  sql::Query QrQtdDocFiscal = ctx.pos.query(QStringLiteral("QrQtdDocFiscal"));
  QrQtdDocFiscal.setSql(QStringLiteral(
      "SELECT ZAN_M00.M00AD AS NUM_CUPOM , ZAN_M00.M00AC AS PDV , ZAN_M00.M00ZA AS LOJA , ZAN_M00.M00AF AS "
      "DATA_CUPOM , ZAN_M04.M04AE AS FUNCAO , ZAN_M04.M04AJ AS QTD_DOC FROM ZAN_M04 INNER JOIN ZAN_M00 ON ( "
      "ZAN_M04.M00AF = ZAN_M00.M00AF AND ZAN_M04.M00ZA = ZAN_M00.M00ZA AND ZAN_M04.M00AC = ZAN_M00.M00AC AND "
      "ZAN_M04.M00_CRO = ZAN_M00.M00_CRO AND ZAN_M04.M00AD = ZAN_M00.M00AD AND ZAN_M04.M00_TRN = "
      "ZAN_M00.M00_TRN) "
      "WHERE ZAN_M04.M04AE = 155 AND ZAN_M00.M00AF =:pDate and ZAN_M00.M00AC =:pPdv and ZAN_M00.M00ZA "
      "=:pLoja and "
      "ZAN_M00.M00AD =:pCupom"));
  // The coupon date is bound at midnight, so the time of DATAPROC does not affect the match.
  QrQtdDocFiscal.setParam(QStringLiteral("pDate"), QDateTime(dataProc.date(), QTime(0, 0)));
  QrQtdDocFiscal.setParam(QStringLiteral("pPdv"), pdv);
  QrQtdDocFiscal.setParam(QStringLiteral("pLoja"), loja);
  QrQtdDocFiscal.setParam(QStringLiteral("pCupom"), cupom);
  QrQtdDocFiscal.open();
  // No opening document row counts as 0, which later sends function 156 to 154.
  return QrQtdDocFiscal.isEmpty() ? 0 : QrQtdDocFiscal.field(QStringLiteral("QTD_DOC")).asInteger();
}

// The NUM_TIPO of the last entity loaded at start-up: the entity kind of every pass.
int tipoEntidadeDaPassagem(const sql::RecordSet& entidades) {
  const int coluna = entidades.columnIndex(QStringLiteral("NUM_TIPO"));
  // A missing column or an empty cache gives 0, which never triggers the synthetic-entity
  // substitution.
  if (coluna < 0 || entidades.isEmpty()) return 0;
  return entidades.value(entidades.recordCount() - 1, coluna).toInt();
}

void insere(pass::PassContext& ctx, const QString& nome, const Tender& v, const QDateTime& hora, int entidade,
            const Movimento& m) {
  sql::Query qry = ctx.erp.query(nome);
  qry.setSql(QString::fromLatin1(kInsereTesouraria));
  qry.setParam(QStringLiteral("CODLOJA"), v.loja);
  qry.setParam(QStringLiteral("CODCAIXA"), v.pdv);
  qry.setParam(QStringLiteral("DTAMOV"), v.dataProc.date());
  qry.setParam(QStringLiteral("HRAMOV"), hora);
  qry.setParam(QStringLiteral("CODOPER"), v.operador);
  qry.setParam(QStringLiteral("CODENT"), entidade);
  qry.setParam(QStringLiteral("CODTPO"), m.codTipo);
  qry.setParam(QStringLiteral("STATUS"), m.status);
  // The amount is rounded again here, so a value computed from rounded parts, such as net minus
  // change, is stored to four decimals too.
  qry.setParam(QStringLiteral("VALORMOV"), moeda(m.valor));
  qry.setParam(QStringLiteral("NUM_SEQ"), m.numSeq);
  qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), v.cupom);
  qry.setParam(QStringLiteral("NUM_TIPO_TROCO"), m.tipoTroco);
  // Each row has its own write scope, committed right after execution, so a refused row never
  // takes the earlier rows of the line with it.
  sql::WriteScope escrita = ctx.erp.writeScope();
  qry.execSql();
  escrita.commit();
}

// Runs one insert in a transaction of its own; a refusal goes to `falhou` and the caller goes on.
template <typename Falha>
void executa(pass::PassContext& ctx, const QString& nome, const Tender& v, const QDateTime& hora,
             int entidade, const Movimento& m, Falha falhou) {
  // The insert and its commit form one unit. Arguments such as the HHMM time are built before this
  // try, so their failures go to the caller's handler instead of `falhou`.
  try {
    insere(ctx, nome, v, hora, entidade, m);
  } catch (const std::exception& e) {
    falhou(e);
  }
}

QString cauda(const pass::FinancialPostingContext& fin, const Tender& v) {
  // For example, stepLabel "X" and a net of 1234.5 give "X - VALOR: 1,234.50".
  return fin.stepLabel + QStringLiteral(" - VALOR: ") + FormataValor(v.liquido);
}

void registra(pass::PassContext& ctx, const Tender& v, const QString& titulo, const QString& texto,
              const QString& mensagem, const QString& sql, int tipo, bool verificaConexao) {
  ctx.recorder.HandleError({.loja = v.loja,
                            .data = v.dataProc,
                            .pdv = v.pdv,
                            .cupom = v.cupom,
                            .titulo = titulo,
                            .texto = texto,
                            .mensagem = mensagem,
                            .sql = sql,
                            .tipo = tipo,
                            .verificaConexao = verificaConexao});
}

// A refused row of the main movements: anything but the coupon's own movement posted again
// is recorded, and the next rows still run.
auto recusaPrincipal(pass::PassContext& ctx, const pass::FinancialPostingContext& fin, const Tender& v,
                     const QString& titulo, const QString& texto) {
  // The line, the context and the posting context are captured by reference. This holds only
  // because `executa` calls the handler at once. The match on EXISTE_CUPOM ignores case.
  return [&ctx, &fin, &v, titulo, texto](const std::exception& e) {
    const QString erro = pass::errorText(e);
    if (erro.toUpper().contains(QLatin1String("EXISTE_CUPOM"))) return;
    registra(ctx, v, titulo + pass::errorClassName(e), texto + cauda(fin, v), erro, QString(),
             log::kErroPulso, true);
  };
}

// The change movement's rule, shared by the main phase: the ERP's refusals of an existing or
// checked movement are silent; an unknown operator or movement type is reported as a warning
// naming it; anything else is an error. `numeros` are the step numbers of the three texts.
void recusaTroco(pass::PassContext& ctx, const pass::FinancialPostingContext& fin, const Tender& v, int tipo,
                 const std::exception& e, QLatin1String conferida, const int (&numeros)[3]) {
  const QString erro = pass::errorText(e);
  // The main phase passes EXC_TES_CONFERIDA and the change phase passes CONFERIDA. Any message
  // with EXISTE is silent in both.
  if (erro.contains(QLatin1String("EXISTE")) || erro.contains(conferida)) return;
  const QString titulo = QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + pass::errorClassName(e);
  const auto texto = [&](int n) {
    return QString::number(n) + QStringLiteral(" - ProcessaTesouraria : ") + cauda(fin, v);
  };
  // The operator and movement-type refusals become warnings without a connection check. Anything
  // else is an error that checks the connection.
  if (erro.contains(QLatin1String("FK_TAB_CAIXA_MOV_TEMP_2"))) {
    registra(ctx, v, titulo, texto(numeros[0]), erro,
             QStringLiteral("OPERADOR:  (") + v.operador.toString() +
                 QStringLiteral(") NÃO CADASTRADO NO I-NORTICA"),
             log::kAvisoPulso, false);
  } else if (erro.contains(QLatin1String("FK_TAB_CAIXA_MOV_TEMP_4"))) {
    registra(ctx, v, titulo, texto(numeros[1]), erro,
             QStringLiteral("TIPO DE MOVIMENTO:  (") + QString::number(tipo) +
                 QStringLiteral(") NÃO CADASTRADO NO I-NORTICA"),
             log::kAvisoPulso, false);
  } else {
    registra(ctx, v, titulo, texto(numeros[2]), erro, QString(), log::kErroPulso, true);
  }
}

}  // namespace

void ProcessaTesouraria(pass::PassContext& ctx, pass::FinancialPostingContext& fin) {
  Tender v;
  int funcao = 0;
  // Decided once, because both phases branch on the POS database kind.
  const bool oracle = ctx.pos.posDbKind == sql::DbKind::Oracle;
  try {
    ctx.debug.ModoDepuracao(QStringLiteral("1 - ProcessaTesouraria ") + QString::number(fin.treasurySource));
    // The line being posted: a non-fiscal line is checked against its own register and day,
    // so a coupon without sale tenders is held by a checked treasury too.
    const bool naoFiscal = fin.treasurySource == 0;
    // treasurySource 0 reads the non-fiscal line. Values 1 and -1 read the sale line.
    const sql::RecordSet& linha = naoFiscal ? ctx.queries.CliSelFinc2() : ctx.queries.CliSelFinc();
    const QDateTime dataProc = linha.field(QStringLiteral("DATAPROC")).asDateTime();
    const int loja = linha.field(QStringLiteral("COD_LOJA")).asInteger();
    const int pdv = linha.field(QStringLiteral("NUM_PDV")).asInteger();
    const int funcaoDaLinha = linha.field(QStringLiteral("NUM_FUNCAO")).asInteger();

    const bool conferida = receivable::tesourariaConferida(ctx.erp, loja, pdv, dataProc.date());
    // Only an Oracle POS splits its opening documents by this count.
    const int qtdDoc =
        oracle ? qtdDocFiscal(ctx, dataProc, pdv, loja, linha.field(QStringLiteral("NUM_CUPOM")).asInteger())
               : 0;
    // An Oracle non-fiscal opening document (function 155) with no counted document only flags the
    // coupon with 1 and stops. This happens before the checked-treasury test, so it gives no
    // warning.
    if (oracle && naoFiscal && funcaoDaLinha == 155 && qtdDoc < 1) {
      pass::AtualizaFlagCupom(ctx, 1);
      return;
    }
    // A checked register and day gets a warning, and no movement is written for it.
    if (conferida) {
      AvisaTesourariaConferida(ctx, fin, loja, pdv, dataProc);
      return;
    }

    // Otherwise `v` keeps its zero defaults. With source -1 or function 0, the function stays 0
    // and the amounts are all zero.
    if ((fin.treasurySource == 1 || naoFiscal) && funcaoDaLinha != 0) v = leTender(linha);
    funcao = v.funcao;
    // On Oracle, 156 becomes 154 when no opening document is counted and 155 when exactly one is.
    // Larger counts keep 156.
    if (oracle && funcao == 156) {
      if (qtdDoc == 0) {
        funcao = 154;
      } else if (qtdDoc == 1) {
        funcao = 155;
      }
    }
    // A positive ERP mapping replaces the POS function. A mapping of 0 keeps it.
    const int tipoPdv = TipoMovimentoPdv(ctx.erp, funcao);
    if (tipoPdv > 0) funcao = tipoPdv;
    // For example, 1112 and 1509 both post as the sale type 1110.
    if ((funcao >= 1111 && funcao <= 1114) || funcao == 1506 || funcao == 1509) funcao = kVenda;
  } catch (const std::exception& e) {
    // A failure in the first phase writes nothing. The second phase never runs.
    ctx.recorder.falhaNaProcedure(QStringLiteral("processaTesouraria"), e);
    return;
  }

  try {
    const TipoMovimento tipoMov = AbreTipoMov(ctx.erp, funcao);
    // A function the ERP has no movement type for moves nothing in its treasury: neither
    // the movement nor its change.
    if (!tipoMov.existe) return;

    const sql::RecordSet& entidade = ctx.queries.QryEntidade.records();
    int codEntidade = entidade.field(QStringLiteral("COD_ENTIDADE")).asInteger();
    // When the pass's entity kind is 1, a synthetic entity linked to the same key replaces the
    // line's entity in the movements.
    if (tipoEntidadeDaPassagem(ctx.erp.entityCache) == 1) {
      const int sintetica = RetonaFinSintetica(ctx, fin.tenderKey);
      if (sintetica != 0) codEntidade = sintetica;
    }
    // K is the kind of the line's entity and T is the movement type found in the ERP. The branches
    // below choose by these two.
    const int K = entidade.field(QStringLiteral("NUM_TIPO")).asInteger();
    const int T = tipoMov.codTipo;
    ctx.debug.ModoDepuracao(QStringLiteral("2 - ProcessaTesouraria Funcao ") + QString::number(funcao) +
                            QStringLiteral(" Tipo ") + QString::number(K));

    // Receipts in anything but cash reach the treasury through their receivable.
    if (funcao >= 500 && funcao <= 505 && K != 0) return;

    // Sales in card, cheque or agreement have no drawer movement of their own.
    const bool venda = funcao == kVenda || funcao == 1111;
    // This holds for every non-sale, and for sales of kinds 0, 5 and 7. For example, a sale of
    // kind 1 or 2 skips the main movement and can only produce the change movement below.
    if ((K == 0 && venda) || K == 7 || K == 5 || !venda) {
      try {
        // Type 0 is posted with status "S". Any other type uses its own STATUS_TIPO.
        const QString status = T == 0 ? QStringLiteral("S") : tipoMov.statusTipo;
        std::optional<Movimento> planejado;
        std::optional<Movimento> trocoKind7;
        // A kind-7 line with change writes what was received as a sale, then the change as type
        // 95. The order is fixed because the 95 row runs after the main row's check.
        if (K == 7 && v.troco > 0) {
          executa(ctx, QStringLiteral("QryTesourariaTemp"), v, HoraMovimento(v.horaMov), codEntidade,
                  Movimento{kVenda, status, v.recebido, v.sequencial, 0},
                  recusaPrincipal(ctx, fin, v, QStringLiteral("ERRO AO INCLUIR TESOURARIA "),
                                  QStringLiteral("ProcessaTesouraria : ")));
          trocoKind7 = Movimento{kTrocoKind7, status, v.troco, v.sequencial, 0};
        } else if (v.liquido >= 0 || K == 7) {
          if (K != 7 || v.liquido >= 0) {
            double valor = v.liquido;
            // Only a SAT register on a Zanthus version above the limit posts the net minus the
            // change. For example, net 50 with change 10 posts 40, while other cases post 50.
            if (T == kVenda && v.troco > 0 && v.liquido > 0 && VerificaSAT(ctx, v.pdv, v.loja) &&
                ctx.queries.RetornaVersaoZanthus() > kVersaoTrocoNoLiquido) {
              valor = std::fabs(v.liquido) - std::fabs(v.troco);
            }
            planejado = Movimento{T, status, valor, v.sequencial, 0};
          } else {
            planejado = Movimento{kTrocoKind7, status, std::fabs(v.liquido), v.sequencial, 0};
          }
        }
        if (planejado) {
          executa(ctx, QStringLiteral("QryTesourariaTemp"), v, HoraMovimento(v.horaMov), codEntidade,
                  *planejado,
                  recusaPrincipal(ctx, fin, v, QStringLiteral("1 - ERRO AO INCLUIR TESOURARIA "),
                                  QStringLiteral("2 - ProcessaTesouraria : ")));
        }
        if (trocoKind7) {
          executa(ctx, QStringLiteral("QryTesourariaTempCV"), v, HoraMovimento(v.horaMov), codEntidade,
                  *trocoKind7,
                  recusaPrincipal(ctx, fin, v, QStringLiteral("ERRO AO INCLUIR TESOURARIA "),
                                  QStringLiteral("3 - ProcessaTesouraria : ")));
        }
      } catch (const std::exception& e) {
        // A failure reaching this point comes from outside `executa`, such as an HHMM that is not
        // a time. It is judged with step numbers 4 to 6.
        recusaTroco(ctx, fin, v, T, e, QLatin1String("EXC_TES_CONFERIDA"), {4, 5, 6});
      }
    }

    // The change given: out of the drawer in cash, or paid out against a card or cheque.
    if ((K == 0 && v.liquido < 0) || ((K == 1 || K == 2) && v.troco > 0)) {
      // For kind 0 the drawer gives back the negative net, so -5 posts 5 as type 99. For kinds 1
      // and 2 it pays out the change amount. NUM_SEQ is always 1.
      const Movimento troco{kTroco, QStringLiteral("N"), K == 0 ? std::fabs(v.liquido) : v.troco, 1,
                            (T == 60 || T == 80 || T == 500) ? 1 : 0};
      // Here a bad HHMM has no inner handler and ends up in the final catch below.
      executa(ctx, QStringLiteral("QryTesourariaTemp"), v, HoraMovimento(v.horaMov), codEntidade, troco,
              [&](const std::exception& e) {
                recusaTroco(ctx, fin, v, T, e, QLatin1String("CONFERIDA"), {7, 8, 9});
              });
    }
  } catch (const std::exception& e) {
    const QString erro = pass::errorText(e);
    // A refusal naming EXC_EXISTE_CUPOM in any case is silent. Any other failure is recorded as
    // step 13, with a connection check.
    if (erro.toUpper().contains(QLatin1String("EXC_EXISTE_CUPOM"))) return;
    registra(ctx, v, QStringLiteral("ERRO AO INCLUIR TESOURARIA ") + pass::errorClassName(e),
             QStringLiteral(" 13 - ProcessaTesouraria : ") + cauda(fin, v), erro, QString(), log::kErroPulso,
             true);
  }
}

}  // namespace pulso::posting
