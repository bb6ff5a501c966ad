/*
 * Runs the checks made before a coupon's movement is posted: whether today's day opening was done,
 * whether the PDV is registered, whether an entry date falls before the stock closing, whether a
 * month was closed, and the date of the last inventory. Each check opens a query on the ERP
 * connection. Any exception it raises is recorded through ctx.recorder and turned into a fixed
 * answer, so a failing lookup never propagates to the pass. Closing and day-opening dates are
 * stored as scrambled text; they are unscrambled with ctx.dateKey and read in the short date-time
 * format. DayOpeningGate keeps its query between checks so ultimoInicioDia can read the last
 * loaded value.
 */
#include "pass/coupon_gates.h"

#include <stdexcept>

#include "common/dates.h"
#include "common/operator_ui.h"
#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/nconf.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"

namespace pulso::pass {

namespace {

// The time stamped on occurrences that are not tied to a coupon's own date.
QDateTime agora() { return QDateTime::currentDateTime(); }

// The ERP's empty date at midnight, given wherever no date could be read.
QDateTime dataVazia() { return QDateTime(common::kEmptyDate(), QTime(0, 0)); }

// A stored date-time text read in the machine's short date and time format.
QDateTime lerDataHora(const QString& texto) {
  // An unreadable text throws std::invalid_argument, which errorClassName reports as
  // EConvertError.
  if (const auto lida = common::parseShortDateTime(texto)) return *lida;
  throw std::invalid_argument(QStringLiteral("'%1' is not a valid date and time").arg(texto).toStdString());
}

}  // namespace

// The query and its SQL are made once; each check only rebinds the store and reopens it.
DayOpeningGate::DayOpeningGate(PassContext& ctx)
    : QryDtaAbreDia(ctx.erp.query(QStringLiteral("QryDtaAbreDia"))), ctx_(ctx) {
  QryDtaAbreDia.setSql(QStringLiteral("SELECT DTA_ABRE_DIA FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"));
}

// Empty before any check, or when the store has no TAB_LOJA row; lerDataHora then throws on that
// empty text.
QString DayOpeningGate::ultimoInicioDia() const {
  if (!QryDtaAbreDia.active() || QryDtaAbreDia.isEmpty()) return QString();
  return db::ScrambleText(QryDtaAbreDia.field(QStringLiteral("DTA_ABRE_DIA")).asString(), ctx_.dateKey);
}

bool DayOpeningGate::ValidaIniciodeDia() {
  try {
    // Closed first so that the reopen runs with the newly bound store instead of keeping the old
    // rows.
    QryDtaAbreDia.close();
    const sql::RecordSet& lojas = ctx_.erp.CliLoja();
    // With CliLoja empty the store is 0. If TAB_LOJA has no such row, the read date is "", parsing
    // throws, and the check is recorded and answers true.
    const int loja = lojas.isEmpty() ? 0 : lojas.field(QStringLiteral("COD_LOJA")).asInteger();
    QryDtaAbreDia.setParam(QStringLiteral("COD_LOJA"), loja);
    QryDtaAbreDia.open();
    const QDateTime abertura = lerDataHora(ultimoInicioDia());
    // Compared by day only: an opening late yesterday fails today's check, and any opening dated
    // today or later passes.
    if (abertura.date() < QDate::currentDate()) {
      if (labelInicioDia) labelInicioDia(true);
      return false;
    }
    if (labelInicioDia) labelInicioDia(false);
    return true;
  } catch (const std::exception& e) {
    ctx_.recorder.HandleError({.data = agora(),
                               .titulo = QStringLiteral("ValidaIniciodeDia"),
                               .texto = QStringLiteral("Erro na function ValidaIniciodeDia"),
                               .mensagem = QStringLiteral("Erro: ") + errorText(e),
                               .agrupa = true});
    // An error answers as if the day had been opened, and leaves the label untouched.
    return true;
  }
}

QString chavePdvSemCadastro(int pLoja, int pPdv) {
  return common::ZerosInteiro(pLoja, 3) + common::ZerosInteiro(pPdv, 3);
}

bool validaCadastroPDV(PassContext& ctx, const QDate& pData, int pLoja, int pPdv) {
  // The occurrence is dated at midnight of the movement's day.
  const QDateTime data(pData, QTime(0, 0));
  try {
    sql::Query QryBuscaCadPdv = ctx.erp.query(QStringLiteral("QryBuscaCadPdv"));
    QryBuscaCadPdv.setSql(
        QStringLiteral("SELECT COUNT(*) AS QTD_REG FROM TAB_PDV WHERE TAB_PDV.COD_LOJA = :COD_LOJA "
                       "AND TAB_PDV.COD_PDVINT = :NUM_PDV"));
    QryBuscaCadPdv.setParam(QStringLiteral("COD_LOJA"), pLoja);
    QryBuscaCadPdv.setParam(QStringLiteral("NUM_PDV"), pPdv);
    QryBuscaCadPdv.open();
    // COD_PDVINT is matched against pPdv; one or more rows counts as registered.
    if (QryBuscaCadPdv.field(QStringLiteral("QTD_REG")).asInteger() >= 1) return true;
    const QString chave = chavePdvSemCadastro(pLoja, pPdv);
    // The list lives in the pass context, so a PDV already listed is not warned about again. It
    // still answers false every time.
    if (!ctx.vListaPDVSemCadastro.contains(chave)) {
      ctx.vListaPDVSemCadastro.append(chave);
      ctx.recorder.HandleError(
          {.loja = pLoja,
           .data = data,
           .pdv = pPdv,
           .titulo = QStringLiteral("Validação Cadastro de PDV"),
           .texto = QStringLiteral("PDV ") + QString::number(pPdv) +
                    QStringLiteral(" não cadastrado na loja ") + QString::number(pLoja),
           .mensagem = QStringLiteral("O movimento deste PDV não será processado até que seja cadastrado."),
           .tipo = log::kAvisoPulso,
           .verificaConexao = false});
    }
    return false;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.loja = pLoja,
                              .data = data,
                              .pdv = pPdv,
                              .titulo = QStringLiteral("Validação Cadastro de PDV"),
                              .texto = QStringLiteral("Erro na procedure de validação de cadastro de PDV."),
                              .mensagem = errorText(e),
                              .agrupa = true});
    // A failed lookup lets the PDV's movement go on instead of holding it back.
    return true;
  }
}

bool BloqueiaFech(PassContext& ctx, int /*TipFecha*/, int Loja, const QDateTime& DataEnt) {
  try {
    sql::QueryPtr qry;
    ctx.erp.CriaSQLQry(qry);
    qry->setSql(QStringLiteral("SELECT DTA_FECH_EST FROM TAB_LOJA WHERE COD_LOJA = :COD_LOJA"));
    qry->setParam(QStringLiteral("COD_LOJA"), Loja);
    qry->open();
    const sql::Field campo = qry->field(QStringLiteral("DTA_FECH_EST"));
    // No row, a null or an empty text means there is no closing, so nothing is blocked.
    if (qry->isEmpty() || campo.isNull() || campo.asString().isEmpty()) return false;
    const QString texto = db::ScrambleText(campo.asString(), ctx.dateKey);
    // Unlike ValidaIniciodeDia, an unreadable closing text does not throw here; it falls back to
    // the empty date.
    const QDateTime fechamento = common::parseShortDateTime(texto).value_or(dataVazia());
    // The full date-time is compared and the test is strict. For a closing at 09:00 on some day,
    // an entry at 09:00 that same day passes, while an entry at 08:59 is blocked.
    if (fechamento > DataEnt) {
      // The message shows the closing text as stored and only the date part of the entry.
      ctx.ui.messageBox(QStringLiteral("Alerta"),
                        QStringLiteral("Data Fechamento Estoque: ") + texto + QStringLiteral("\r") +
                            QStringLiteral("Data Lançamento: ") + common::formatShortDate(DataEnt.date()),
                        OperatorUi::Icon::Warning);
      return true;
    }
    return false;
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.data = agora(),
                              .titulo = QStringLiteral("BloqueiaFech"),
                              .texto = QStringLiteral("Erro na function BloqueiaFech"),
                              .mensagem = QStringLiteral("Erro: ") + errorText(e),
                              .agrupa = true});
    // An error never blocks the entry.
    return false;
  }
}

bool BloqueiaFechMensal(PassContext& ctx, int /*TipFecha*/, int Loja, const QDate& DtaUltDiaMes) {
  try {
    sql::QueryPtr qry;
    ctx.erp.CriaSQLQry(qry);
    // Only closings with TIPO_FECHA = 2 on or after the given day are counted. When there are
    // none, MAX still yields one row with a null value, which the isNull test catches.
    qry->setSql(
        QStringLiteral("SELECT MAX(DTA_FECHAMENTO) AS DTA_FECHAMENTO FROM TAB_FECHAMENTO WHERE COD_LOJA = "
                       ":COD_LOJA AND TIPO_FECHA = 2 AND DTA_FECHAMENTO >= :DTA_FECHAMENTO"));
    qry->setParam(QStringLiteral("COD_LOJA"), Loja);
    qry->setParam(QStringLiteral("DTA_FECHAMENTO"), DtaUltDiaMes);
    qry->open();
    const sql::Field campo = qry->field(QStringLiteral("DTA_FECHAMENTO"));
    if (qry->isEmpty() || campo.isNull()) return false;
    const QDate fechamento = campo.asDate();
    // A closing is reported only when its date is valid and is not the empty date, and when the
    // asked day is not the day after the empty date.
    return fechamento.isValid() && fechamento != common::kEmptyDate() &&
           DtaUltDiaMes != common::kEmptyDate().addDays(1);
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.data = agora(),
                              .titulo = QStringLiteral("BloqueiaFechMensal"),
                              .texto = QStringLiteral("Erro na function BloqueiaFechMensal"),
                              .mensagem = QStringLiteral("Erro: ") + errorText(e),
                              .agrupa = true});
    return false;
  }
}

// MAX gives one row with a null value when the store has no inventory; that case becomes the empty
// date.
QDateTime DataUltimaInventario(PassContext& ctx, int Loja) {
  try {
    sql::QueryPtr qry;
    ctx.erp.CriaSQLQry(qry);
    qry->setSql(QStringLiteral(
        "SELECT MAX(DTA_INVENTARIO) AS DTA_INVENTARIO FROM TAB_INVENTARIO WHERE COD_LOJA = :COD_LOJA"));
    qry->setParam(QStringLiteral("COD_LOJA"), Loja);
    qry->open();
    const sql::Field campo = qry->field(QStringLiteral("DTA_INVENTARIO"));
    if (qry->isEmpty() || campo.isNull()) return dataVazia();
    return campo.asDateTime();
  } catch (const std::exception& e) {
    ctx.recorder.HandleError({.data = agora(),
                              .titulo = QStringLiteral("DataUltimaInventario"),
                              .texto = QStringLiteral("Erro na function DataUltimaInventario"),
                              .mensagem = QStringLiteral("Erro: ") + errorText(e)});
    return dataVazia();
  }
}

}  // namespace pulso::pass
