/*
 * Keeps the ERP's coupon register TAB_SEQ_CUPOM: it reads whether a coupon is already registered
 * and not cancelled, and it inserts a coupon in a short or extended form, chosen by the version
 * from RetornaVersaoZanthus and by whether an access key was given. The extended form takes its
 * PIS/COFINS values through ValorDoTexto. It takes its SAT serial from the key, the caller's
 * serial or TAB_PDV/TAB_SAT, in that order. Alongside are the register's SAT lookups and a POS
 * check for repeated tender sequence numbers. Reads that decide whether a coupon is posted throw;
 * the others record their failure and return a default.
 */
#include "posting/sales/fiscal_register.h"

#include <stdexcept>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/column_limits.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "posting/sales/report_text.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// Builds the duplicate-sequence read for one tender table: rows are grouped by date, store,
// register, coupon and sequence column, with COUNT(*) as QUANTIDADE, so any group above one is a
// repeat. For ZAN_M02, %1 is ZAN_M02 and %2 is Zan_M02, the same table in other case. filtroExtra
// lands right before GROUP BY, so it must end in a space or be empty.
QString textoSeqFin(const QString& tabela, const QString& coluna, const QString& filtroExtra) {
  const QString t = tabela.toUpper();
  const QString m = QStringLiteral("Zan_") + tabela.mid(4);
  return QStringLiteral(
             "SELECT %1.M00AF AS DATAPROC, %2.M00ZA AS COD_LOJA, %1.M00AC AS NUM_PDV, %1.M00AD AS NUM_CUPOM, "
             "%1.%3 AS SEQUENCIAL, COUNT(*)      AS QUANTIDADE FROM %1 WHERE %1.M00AF =:pData AND   "
             "%2.M00ZA =:pLoja AND   %1.M00AC =:pPdv AND   %1.M00AD =:pCupom %4GROUP BY %1.M00AF ,%2.M00ZA "
             ",%1.M00AC ,%1.M00AD ,%1.%3")
      .arg(t, m, coluna, filtroExtra);
}

}  // namespace

// The column list and the VALUES list are built in the same order and must stay so; the named
// placeholders equal the column names, which InsereTabSeqCupom sets one by one. The short form
// closes after NUM_VERSAO_ONLINE; the extended one adds five columns and closes after
// VAL_COFINS_SAT.
QStringList TextoInsereSeqCupom(bool extendido) {
  QStringList lines{QStringLiteral("INSERT INTO TAB_SEQ_CUPOM"),
                    QStringLiteral("(COD_LOJA,"),
                    QStringLiteral(" DTA_SEQ,"),
                    QStringLiteral(" NUM_PDV,"),
                    QStringLiteral(" NUM_SEQ,"),
                    QStringLiteral(" FLG_CANCELADO,")};
  if (extendido) {
    lines << QStringLiteral("NUM_VERSAO_ONLINE ,") << QStringLiteral("NUM_CFE ,")
          << QStringLiteral("NUM_SERIE_SAT ,") << QStringLiteral("NUM_CHAVE_CFE ,")
          << QStringLiteral("VAL_PIS_SAT ,") << QStringLiteral("VAL_COFINS_SAT )");
  } else {
    lines << QStringLiteral("NUM_VERSAO_ONLINE )");
  }
  lines << QStringLiteral("VALUES") << QStringLiteral("(:COD_LOJA,") << QStringLiteral(" :DTA_SEQ,")
        << QStringLiteral(" :NUM_PDV,") << QStringLiteral(" :NUM_SEQ,") << QStringLiteral(" :FLG_CANCELADO,");
  if (extendido) {
    lines << QStringLiteral(":NUM_VERSAO_ONLINE   ,") << QStringLiteral(":NUM_CFE ,")
          << QStringLiteral(":NUM_SERIE_SAT ,") << QStringLiteral(":NUM_CHAVE_CFE ,")
          << QStringLiteral(":VAL_PIS_SAT ,") << QStringLiteral(":VAL_COFINS_SAT )");
  } else {
    lines << QStringLiteral(":NUM_VERSAO_ONLINE   )");
  }
  return lines;
}

QString NumSerieDaChave(const QString& chave, int tamanho) {
  // Guarded because QString::mid takes a negative length as "to the end", which would return the
  // whole rest of the key.
  if (tamanho <= 0) return {};
  // Index 22 is the 23rd character; a 44-character key with tamanho 9 gives characters 23 to 31,
  // and a key of 22 characters or fewer gives an empty string.
  return chave.mid(22, tamanho);
}

double ValorDoTexto(const QString& texto) {
  QString t = texto.trimmed();
  t.replace(QLatin1Char('.'), QLatin1Char(','));
  // One decimal comma at most; read it with the C parser's point.
  if (t.count(QLatin1Char(',')) > 1) {
    throw std::invalid_argument(
        QStringLiteral("'%1' is not a valid floating point value").arg(texto).toStdString());
  }
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok) {
    throw std::invalid_argument(
        QStringLiteral("'%1' is not a valid floating point value").arg(texto).toStdString());
  }
  return value;
}

bool existeTabSeqCupom(pass::PassContext& ctx) {
  try {
    ctx.stepLabel = QStringLiteral("PESQUISANDO CUPONS JÁ PROCESSADOS!");
    ctx.debug.ModoDepuracao(QStringLiteral("1- PESQUISANDO CUPONS JÁ PROCESSADOS!"));
    const pass::CouponKey& cupom = ctx.cupomAtual();
    const int loja = cupom.loja;
    const int numCupom = cupom.cupom;
    const bool registrado = CupomRegistrado(ctx, loja, cupom.pdv, numCupom, cupom.dia());
    ctx.debug.ModoDepuracao(QStringLiteral("2- PESQUISANDO CUPONS JÁ PROCESSADOS! LOJA ") +
                            QString::number(loja) + QStringLiteral("COO") + QString::number(numCupom));
    return registrado;
  } catch (const std::exception& e) {
    ctx.recorder.falhaNaFunction(QStringLiteral("existeTabSeqCupom"), e);
    // Answering "registered" here would mark an unposted coupon read and lose it; the failure
    // goes on to the pass, which retries the coupon and otherwise leaves it unread.
    throw;
  }
}

bool CupomRegistrado(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDate& dia) {
  sql::Query QryExisteCupom = ctx.erp.query(QStringLiteral("QryExisteCupom"));
  QryExisteCupom.setSql(
      QStringLiteral("SELECT COUNT(*) AS REG FROM TAB_SEQ_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_SEQ = "
                     ":DTA_SEQ AND NUM_PDV = "
                     ":NUM_PDV AND NUM_SEQ = :NUM_SEQ AND FLG_CANCELADO = :FLG_CANCELADO"));
  QryExisteCupom.setParam(QStringLiteral("COD_LOJA"), loja);
  QryExisteCupom.setParam(QStringLiteral("DTA_SEQ"), dia);
  QryExisteCupom.setParam(QStringLiteral("NUM_PDV"), pdv);
  QryExisteCupom.setParam(QStringLiteral("NUM_SEQ"), cupom);
  // Only rows flagged 'N' count, so a coupon registered as cancelled reads as not registered.
  QryExisteCupom.setParam(QStringLiteral("FLG_CANCELADO"), QStringLiteral("N"));
  QryExisteCupom.open();
  return QryExisteCupom.field(QStringLiteral("REG")).asInteger() > 0;
}

void InsereTabSeqCupom(pass::PassContext& ctx, int pCodLoja, int pPdv, int pCupom, int pNumCfe,
                       const QDateTime& pDtaVenda, const QString& pFlgCancelado, const QString& pNumVersao,
                       const QString& pNumSerieSat, const QString& pNumChaveCfe, const QString& pValPis,
                       const QString& pValCofins) {
  try {
    // The extended insert needs both a version at or above kVersaoZanthusDocumentos and a
    // non-empty key; otherwise pNumCfe, the serial and the PIS/COFINS texts are not used.
    const bool extendido =
        ctx.queries.RetornaVersaoZanthus() >= kVersaoZanthusDocumentos && !pNumChaveCfe.isEmpty();
    sql::Query QryInsSeqCup_GST = ctx.erp.query(QStringLiteral("QryInsSeqCup_GST"));
    QryInsSeqCup_GST.sql() = TextoInsereSeqCupom(extendido);
    QryInsSeqCup_GST.setParam(QStringLiteral("COD_LOJA"), pCodLoja);
    QryInsSeqCup_GST.setParam(QStringLiteral("DTA_SEQ"), pDtaVenda.date());
    QryInsSeqCup_GST.setParam(QStringLiteral("NUM_PDV"), pPdv);
    QryInsSeqCup_GST.setParam(QStringLiteral("NUM_SEQ"), pCupom);
    QryInsSeqCup_GST.setParam(QStringLiteral("FLG_CANCELADO"), pFlgCancelado);
    QryInsSeqCup_GST.setParam(QStringLiteral("NUM_VERSAO_ONLINE"), pNumVersao);
    if (extendido) {
      QryInsSeqCup_GST.setParam(QStringLiteral("NUM_CFE"), pNumCfe);
      QryInsSeqCup_GST.setParam(QStringLiteral("NUM_CHAVE_CFE"), pNumChaveCfe);
      // ValorDoTexto throws on a malformed text; that lands in the handler below and is recorded
      // like a failed insert, with no row written.
      QryInsSeqCup_GST.setParam(QStringLiteral("VAL_PIS_SAT"), ValorDoTexto(pValPis));
      QryInsSeqCup_GST.setParam(QStringLiteral("VAL_COFINS_SAT"), ValorDoTexto(pValCofins));
      // Serial source order: the key, then the caller's pNumSerieSat, then TAB_SAT through
      // RetornaNumFabSat, which answers empty when the register has none or the read fails.
      QString serie = NumSerieDaChave(pNumChaveCfe, ctx.queries.FN_SAT_NFCE_NumSerie());
      if (serie.isEmpty())
        serie = !pNumSerieSat.isEmpty() ? pNumSerieSat : RetornaNumFabSat(ctx, pPdv, pCodLoja);
      QryInsSeqCup_GST.setParam(QStringLiteral("NUM_SERIE_SAT"), serie);
    }
    pass::AjustaTextos(ctx, QryInsSeqCup_GST);
    // Each registration runs in its own write scope and is committed right after the insert.
    sql::WriteScope scope = ctx.erp.writeScope();
    QryInsSeqCup_GST.execSql();
    scope.commit();
  } catch (const std::exception& e) {
    // The refused insert leaves nothing of its transaction behind, whoever began it.
    ctx.erp.discardTransaction();
    const QString message = pass::errorText(e);
    // An already registered coupon is what the key refuses; nothing to report.
    if (message.toUpper().contains(QLatin1String("PK_TAB_SEQ_CUPOM"))) return;
    ctx.recorder.HandleError({.loja = pCodLoja,
                              .data = pDtaVenda,
                              .pdv = pPdv,
                              .cupom = pCupom,
                              .titulo = QStringLiteral("InsereTabSeqCupom"),
                              .texto = QStringLiteral("Erro na execução da procedure InsereTabSeqCupom"),
                              .mensagem = message});
  }
}

bool VerificaSAT(pass::PassContext& ctx, int pCOD_PDV, int pCOD_LOJA) {
  try {
    sql::Query QryPdvSat = ctx.erp.query(QStringLiteral("QryPdvSat"));
    QryPdvSat.setSql(QStringLiteral(
        "select cod_sat from   tab_pdv where  cod_loja    = :pCod_Loja and     cod_Pdvint = :pCod_pdv"));
    QryPdvSat.setParam(QStringLiteral("pCod_Loja"), pCOD_LOJA);
    QryPdvSat.setParam(QStringLiteral("pCod_pdv"), pCOD_PDV);
    QryPdvSat.open();
    return QryPdvSat.isEmpty() || QryPdvSat.field(QStringLiteral("COD_SAT")).isNull();
  } catch (const std::exception& e) {
    ctx.recorder.falhaNaFunction(QStringLiteral("VerificaSAT"), e);
    return true;
  }
}

QString RetornaNumFabSat(pass::PassContext& ctx, int pPdv, int pLoja) {
  sql::QueryPtr qry;
  try {
    ctx.erp.CriaSQLQry(qry);
    qry->addLine(QStringLiteral("SELECT tab_sat.num_serie_sat"));
    qry->addLine(QStringLiteral("FROM TAB_PDV inner join tab_sat on( tab_pdv.cod_sat = tab_sat.cod_sat)"));
    qry->addLine(QStringLiteral("WHERE tab_pdv.COD_LOJA   = :COD_LOJA"));
    qry->addLine(QStringLiteral("AND tab_pdv.COD_PDVINT = :NUM_CAIXA"));
    qry->addLine(QStringLiteral("AND tab_pdv.COD_SAT IS NOT NULL"));
    qry->setParam(QStringLiteral("COD_LOJA"), pLoja);
    qry->setParam(QStringLiteral("NUM_CAIXA"), pPdv);
    qry->open();
    // Only the first row's serial is read; an empty result gives an empty string.
    const QString serie = qry->isEmpty() ? QString() : qry->field(QStringLiteral("num_serie_sat")).asString();
    // The query is released after the value has been copied out of it.
    sql::LimpaSQLQry(qry);
    return serie;
  } catch (const std::exception& e) {
    ctx.recorder.falhaNaFunction(QStringLiteral("RetornaNumFabSat"), e);
    return {};
  }
}

void PR_ValidaSequencialFinanceiro(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPdv,
                                   int pCupom) {
  try {
    struct Origem {
      const char* tabela;
      const char* coluna;
      const char* filtro;
    };
    // Each source pairs a tender table with its sequence column; the ZAN_M04 entry limits the read
    // to lines with M04AE 1506 or 1509, the same set that ConfereTotaisDoCupom reads.
    const Origem origens[] = {
        {"ZAN_M02", "M02ZC", ""},
        {"ZAN_M04", "M04ZC", "AND  (ZAN_M04.M04AE = 1506 OR ZAN_M04.M04AE = 1509) "},
    };
    // The date goes in as a QDateTime at midnight, and the same value is the date of each report.
    const QDateTime dia(pData, QTime(0, 0));
    for (const Origem& o : origens) {
      const QString tabela = QString::fromLatin1(o.tabela);
      const QString coluna = QString::fromLatin1(o.coluna);
      // Query names are per table: qrValidaSeqFin_M02 and qrValidaSeqFin_M04.
      sql::Query qry = ctx.pos.query(QStringLiteral("qrValidaSeqFin_") + tabela.mid(4));
      qry.setSql(textoSeqFin(tabela, coluna, QString::fromLatin1(o.filtro)));
      qry.setParam(QStringLiteral("pData"), dia);
      qry.setParam(QStringLiteral("pLoja"), pLoja);
      qry.setParam(QStringLiteral("pPdv"), pPdv);
      qry.setParam(QStringLiteral("pCupom"), pCupom);
      qry.open();
      const QString titulo =
          QStringLiteral("Sequencial do Financeiro Repetido Tabela %1 Campo %2 ").arg(tabela, coluna);
      for (sql::RecordSet& rows = qry.records(); !rows.eof(); rows.next()) {
        // Groups of one are the normal case; only a count above one is reported, once per repeated
        // sequence value.
        if (rows.field(QStringLiteral("QUANTIDADE")).asInteger() <= 1) continue;
        ctx.recorder.HandleError({.loja = pLoja,
                                  .data = dia,
                                  .pdv = pPdv,
                                  .cupom = pCupom,
                                  .titulo = titulo,
                                  .texto = titulo + QLatin1Char(' '),
                                  .mensagem = QStringLiteral("Sequencial ") +
                                              rows.field(QStringLiteral("SEQUENCIAL")).asString() +
                                              QStringLiteral(" está duplicado no Frente para esse cupom."),
                                  .tipo = log::kErroFrente,
                                  .verificaConexao = false});
      }
    }
  } catch (const std::exception& e) {
    // A failing read ends both checks; it is recorded without store, register or coupon, and
    // nothing is thrown to the caller.
    ctx.recorder.HandleError(
        {.titulo = QStringLiteral("ERRO VALIDAR SEQUENCIAL FINANCEIRO") + pass::errorClassName(e),
         .texto = QStringLiteral("PR_ValidaSequencialFinanceiro "),
         .mensagem = pass::errorText(e)});
  }
}

}  // namespace pulso::posting
