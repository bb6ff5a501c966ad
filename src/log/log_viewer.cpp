/*
 * Builds and runs the occurrence list shown on the log tab. buildLogStatement merges
 * TAB_OCORRENCIA_ONLINE and TAB_LOG_ONLINE with UNION ALL into one set of columns. Log rows get
 * coupon 0, an empty SQL and type 1 "Aviso - Pulso". It then appends the day, kind and text
 * conditions as bound parameters or checked fragments. pesquisaLogOnline runs that statement on
 * the ERP connection and returns the records' snapshot, or nothing after recording the error.
 */
#include "log/log_viewer.h"

#include "common/control_signals.h"
#include "common/dates.h"
#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::log {

namespace {

using sql::errorText;

}  // namespace

const QList<LogColumn>& occurrenceGridColumns() {
  // The field names also serve as the only columns a text filter may name.
  static const QList<LogColumn> columns = {
      {QStringLiteral("Tipo Log"), QStringLiteral("DES_TIPO_OCORRENCIA"), 80},
      {QStringLiteral("Data Log"), QStringLiteral("DTA_OCORRENCIA"), 113},
      {QStringLiteral("Loja"), QStringLiteral("COD_LOJA"), 33},
      {QStringLiteral("Data Cupom"), QStringLiteral("DTA_CUPOM"), 75},
      {QStringLiteral("PDV"), QStringLiteral("NUM_PDV"), 28},
      {QStringLiteral("Cupom Fiscal"), QStringLiteral("NUM_CUPOM_FISCAL"), 78},
      {QStringLiteral("Título"), QStringLiteral("DES_TITULO"), 235},
      {QStringLiteral("Ocorrência"), QStringLiteral("DES_EXCECAO"), 293},
      {QStringLiteral("Observação"), QStringLiteral("DES_TEXTO"), 289},
      {QStringLiteral("SQL"), QStringLiteral("DES_SQL"), 248},
  };
  return columns;
}

LogStatement buildLogStatement(sql::DbKind erpDbKind, const LogFilter& filter) {
  // Only SQL Server gets "+"; Firebird and Oracle use "||".
  const QString cat = erpDbKind == sql::DbKind::SqlServer ? QStringLiteral(" + ") : QStringLiteral(" || ");
  LogStatement s;
  s.lines
      << QStringLiteral(
             "SELECT CAST(COD_LOJA AS INTEGER) AS COD_LOJA, DTA_OCORRENCIA, DTA_CUPOM, CAST(NUM_PDV AS "
             "INTEGER) AS "
             "NUM_PDV, CAST(NUM_CUPOM_FISCAL AS INTEGER) AS NUM_CUPOM_FISCAL, CAST(DES_TITULO AS "
             "VARCHAR(4000)) AS "
             "DES_TITULO, CAST(DES_EXCECAO AS VARCHAR(4000)) AS DES_EXCECAO, CAST(DES_TEXTO AS "
             "VARCHAR(4000)) AS "
             "DES_TEXTO, CAST(DES_SQL AS VARCHAR(4000)) AS DES_SQL, CAST(NUM_TIPO AS INTEGER) AS NUM_TIPO, "
             "CAST(DES_TIPO_OCORRENCIA AS VARCHAR(4000)) AS DES_TIPO_OCORRENCIA FROM")
      << QStringLiteral("(SELECT TAB_OCORRENCIA_ONLINE.*,")
      << QStringLiteral(
             "CASE TAB_OCORRENCIA_ONLINE.NUM_TIPO WHEN 0 THEN 'Sem classificação' WHEN 1 THEN 'Aviso - "
             "Pulso' WHEN 2 "
             "THEN 'Erro - Pulso' WHEN 3 THEN 'Aviso - Frente de caixa' WHEN 4 THEN 'Erro - Frente de caixa' "
             "END AS "
             "DES_TIPO_OCORRENCIA")
      << QStringLiteral("FROM TAB_OCORRENCIA_ONLINE") << QStringLiteral("UNION ALL")
      << QStringLiteral(
             "SELECT TAB_LOG_ONLINE.COD_LOJA, TAB_LOG_ONLINE.DTA_LOG AS DTA_OCORRENCIA, "
             "TAB_LOG_ONLINE.DTA_MR AS "
             "DTA_CUPOM, TAB_LOG_ONLINE.NUM_PDV, 0 AS NUM_CUPOM_FISCAL,")
      << QStringLiteral(
             "CASE TAB_LOG_ONLINE.NUM_TIPO_LOG WHEN 4 THEN 'Reprocessamento' WHEN 5 THEN 'Manutenção' ELSE "
             "'Validações e Controle' END AS DES_TITULO,")
      << QStringLiteral("TAB_LOG_ONLINE.DES_LOG AS DES_EXCECAO,")
      << QStringLiteral("'Usuário: '") + cat + QStringLiteral("TAB_LOG_ONLINE.DES_USUARIO") + cat +
             QStringLiteral("' | Maquina: '") + cat + QStringLiteral("TAB_LOG_ONLINE.DES_MAQUINA") + cat +
             QStringLiteral("' | Path Aplicação: '") + cat +
             QStringLiteral("TAB_LOG_ONLINE.DES_PATH_APLICACAO") + cat + QStringLiteral("' | IP:'") + cat +
             QStringLiteral("TAB_LOG_ONLINE.NUM_IP AS DES_TEXTO,")
      << QStringLiteral("'' AS DES_SQL, 1 AS NUM_TIPO, 'Aviso - Pulso' AS DES_TIPO_OCORRENCIA")
      // SQL Server wants a name for a derived table; the others accept one.
      << QStringLiteral("FROM TAB_LOG_ONLINE) OCORRENCIAS");

  // Oracle drops the time with TRUNC and the others cast to DATE, so every occurrence of the
  // chosen day matches whatever its time.
  s.lines << (erpDbKind == sql::DbKind::Oracle
                  ? QStringLiteral("WHERE TRUNC(DTA_OCORRENCIA) = :DTA_LOG")
                  : QStringLiteral("WHERE CAST(DTA_OCORRENCIA AS DATE) = :DTA_LOG"));
  s.params.append({QStringLiteral("DTA_LOG"), filter.day});

  if (filter.kind >= 1 && filter.kind <= 4)
    s.lines << QStringLiteral("AND NUM_TIPO = ") + QString::number(filter.kind);

  // An empty text filters nothing. The column is checked against the grid fields, and an unknown
  // column adds no condition, which keeps free text out of the statement.
  if (!filter.text.isEmpty()) {
    bool known = false;
    for (const LogColumn& c : occurrenceGridColumns()) known = known || c.field == filter.column;
    // DTA_CUPOM needs a parsable short date. Text that does not parse adds nothing rather than
    // raising an error.
    if (known && filter.column == QLatin1String("DTA_CUPOM")) {
      if (const std::optional<QDate> d = common::parseShortDate(filter.text)) {
        s.lines << QStringLiteral("AND DTA_CUPOM = :DTA_CUPOM");
        s.params.append({QStringLiteral("DTA_CUPOM"), *d});
      }
    } else if (known) {
      // The text is wrapped in "%". For example, column NUM_PDV with text "12" gives "AND
      // UPPER(NUM_PDV) LIKE :FILTRO" bound to "%12%".
      s.lines << QStringLiteral("AND UPPER(") + filter.column + QStringLiteral(") LIKE :FILTRO");
      s.params.append({QStringLiteral("FILTRO"), QLatin1Char('%') + filter.text + QLatin1Char('%')});
    }
  }
  // Newest occurrences come first.
  s.lines << QStringLiteral("ORDER BY DTA_OCORRENCIA DESC");
  return s;
}

std::optional<sql::RecordSet> LogViewer::pesquisaLogOnline(const LogFilter& filter) {
  // The suppressor lives until the function returns, so it also covers the HandleError call in the
  // catch.
  Recorder::RefreshSuppressor quiet(recorder_);
  try {
    const LogStatement statement = buildLogStatement(erp_.erpDbKind, filter);
    sql::Query qry = erp_.query(QStringLiteral("QryOcorrenciaOnline"));
    qry.sql() = statement.lines;
    for (const auto& [name, value] : statement.params) qry.setParam(name, value);
    qry.open();
    // The snapshot is taken after moving to the first row; the Query itself goes out of scope on
    // return.
    qry.records().first();
    return qry.records().snapshot();
  } catch (const std::exception& e) {
    recorder_.HandleError({.titulo = QStringLiteral("pesquisaLogOnline"),
                           .texto = QStringLiteral("Erro na procedure pesquisaLogOnline"),
                           .mensagem = QStringLiteral("Erro : ") + errorText(e)});
    return std::nullopt;
  }
}

}  // namespace pulso::log
