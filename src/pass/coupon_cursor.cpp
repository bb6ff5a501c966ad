/*
 * Walks the coupons read from the POS, and each time the cursor lands on a coupon, reopens that
 * coupon's detail queries with its key. The constructor hooks CliCupomAfterScroll into the coupon
 * record set and the destructor unhooks it. first and next run CliCupomBeforeScroll before moving;
 * after a reconnection, it hands the current coupon back through takeBack_. abre can leave out the
 * coupons in pular and still return a full batch. Detail failures are recorded rather than thrown
 * until garanteDetalhes demands the details.
 */
#include "pass/coupon_cursor.h"

#include <algorithm>

#include "common/text.h"
#include "db/pos_data_module.h"
#include "log/connection_guard.h"
#include "log/debug_trace.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/held_coupons.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "pass/pos_sql_coupon.h"
#include "pass/processed_flags.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::pass {

namespace {

const QString kTextoVerificaNFx = QStringLiteral(
    "select M01BV AS NUM_CPF from Zan_M01 where M00AF = :Data_Mov and M00ZA = :CodLoja and M00AD = :NroCupom "
    "and M00AC = :Pdv");
const QString kTextoCorresBancario = QStringLiteral(
    "SELECT M00ZA AS COD_LOJA, M00AC AS NUM_PDV, M00AF AS DATA_VENDA, M00AD AS NUM_CUPOM_FISCAL, M42AE AS "
    "NUM_FUNCAO, M42AK AS COD_OPERADOR, M42AN AS VALOR_PARCELA, M42AJ AS HORA FROM ZAN_M42 WHERE LV = 0");

// Documents typed at the register with their punctuation (529.982.247-25, 11.222.333/0001-81)
// are read by their digits, as a person reads them. A text with letters is left as typed:
// it names nobody for sure, and whatever has to convert it fails the coupon.
void documentosPorDigitos(sql::RecordSet& linhas) {
  // Only these three columns are checked, and only those that the rows actually have.
  static const char* const kColunas[] = {"COD_CLIENTE", "NUM_CPFCGC_CHEQ", "NUM_CPF"};
  bool mexeu = false;
  for (const char* nome : kColunas) {
    const QString coluna = QString::fromLatin1(nome);
    const int indice = linhas.columnIndex(coluna);
    if (indice < 0) continue;
    for (int i = 0; i < linhas.recordCount(); ++i) {
      const QVariant valor = linhas.value(i, indice);
      if (valor.isNull() || valor.typeId() != QMetaType::QString) continue;
      const QString texto = valor.toString();
      const QString digitos = common::SomenteNumeros(texto);
      // A value is left alone when its digit-only form equals it, or when it has any letter.
      if (digitos == texto || std::any_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isLetter(); }))
        continue;
      // setValue writes to the current row, so the cursor moves to each changed row; first() then
      // puts it back at the start for the caller.
      linhas.moveTo(i);
      linhas.setValue(coluna, digitos);
      mexeu = true;
    }
  }
  if (mexeu) linhas.first();
}

// Fixed statements that no preparation writes get their text on first use.
void garanteTexto(sql::Query& query, const QString& texto, db::PosDataModule& pos) {
  // Only an empty text is set and only an unconnected query is attached, so repeat calls change
  // nothing.
  if (query.sql().isEmpty()) query.setSql(texto);
  if (!query.connection()) pos.attach(query);
}

}  // namespace

CouponCursor::CouponCursor(PassContext& ctx, TakeBack takeBack) : ctx_(ctx), takeBack_(std::move(takeBack)) {
  ctx_.queries.CliCupom().setAfterScroll([this] { CliCupomAfterScroll(); });
}

// Unhooked here so the record set never calls back into a destroyed cursor.
CouponCursor::~CouponCursor() { ctx_.queries.CliCupom().setAfterScroll({}); }

void CouponCursor::abre(int lv) {
  sql::Query& cupons = ctx_.queries.ZQryCupom;
  cupons.close();
  cupons.setParam(QStringLiteral("LV"), lv);
  // With a nonzero LV, or nothing to skip, the query opens as written.
  if (lv != 0 || pular.isEmpty()) {
    cupons.open();
    return;
  }
  // The batch grows by the coupons to skip, which are unread too: whatever of them the POS
  // returns, a whole batch of the others remains.
  const PosSqlVariant variante = ctx_.queries.variant();
  // With a limit of 50 and 3 coupons in pular, the statement asks for 53 rows and keeps at most 50
  // of the others; a limit of 0 or less leaves both the statement and the kept count uncapped.
  const int limite = couponBatchLimit(variante);
  const QStringList texto = cupons.sql();
  if (limite > 0) {
    PosSqlVariant maior = variante;
    maior.batchSize = QString::number(limite + pular.size());
    cupons.sql() = buildZQryCupom(maior);
  }
  sql::RecordSet& registros = cupons.records();
  // The after-scroll handler is set aside while the rows are read and filtered, so detail queries
  // are not reopened for coupons about to be dropped.
  const std::function<void()> aoMover = registros.afterScroll();
  registros.setAfterScroll({});
  QList<QVariantList> ficam;
  try {
    cupons.open();
    const int loja = registros.columnIndex(QStringLiteral("CodLoja"));
    const int pdv = registros.columnIndex(QStringLiteral("Pdv"));
    const int numero = registros.columnIndex(QStringLiteral("NroCupom"));
    const int data = registros.columnIndex(QStringLiteral("DataProc"));
    for (const QVariantList& linha : registros.allRows()) {
      if (limite > 0 && ficam.size() >= limite) break;
      if (pular.contains(CuponsRetidos::chave(linha.value(loja).toInt(), linha.value(pdv).toInt(),
                                              linha.value(numero).toInt(), linha.value(data).toDateTime()))) {
        continue;
      }
      ficam.append(linha);
    }
  } catch (...) {
    // Both the statement text and the handler are put back before the rethrow, so the next abre
    // starts from the unmodified query.
    cupons.sql() = texto;
    registros.setAfterScroll(aoMover);
    throw;
  }
  cupons.sql() = texto;
  registros.setAfterScroll(aoMover);
  // The record set takes only the rows that were kept.
  registros.assign(registros.columns(), ficam);
}

void CouponCursor::fecha() {
  ctx_.queries.ZQryCupom.close();
  ctx_.queries.ZQryItens.close();
}

void CouponCursor::first() {
  CliCupomBeforeScroll();
  ctx_.queries.CliCupom().first();
}

void CouponCursor::next() {
  CliCupomBeforeScroll();
  ctx_.queries.CliCupom().next();
}

bool CouponCursor::eof() const { return ctx_.queries.CliCupom().eof(); }

void CouponCursor::CliCupomBeforeScroll() {
  // Acts once per reconnection: the flag is cleared first, so a retake that fails is not tried
  // again on the next move.
  if (!ctx_.guard.reconnecting) return;
  ctx_.guard.reconnecting = false;
  const sql::RecordSet& cupons = ctx_.queries.CliCupom();
  // With no coupon under the cursor nothing was being posted.
  if (cupons.isEmpty() || cupons.eof()) return;

  // Copied before retomaCupom, so the warning names the coupon that was current when the move
  // began.
  const CouponKey c = ctx_.cupom;
  if (!retomaCupom()) return;
  // Dated at midnight of the coupon's day, kind 1 with no connection test, so the notice never
  // counts as a coupon failure.
  ctx_.recorder.HandleError(
      {.loja = c.loja,
       .data = QDateTime(c.dia(), QTime(0, 0)),
       .pdv = c.pdv,
       .cupom = c.cupom,
       .titulo = QStringLiteral("Reprocessamento automático de cupom"),
       .texto = QStringLiteral("O cupom será processado novamente"),
       .mensagem = QStringLiteral("O cupom foi estornado para nova leitura devido a falha de conexão durante "
                                  "seu processamento."),
       .tipo = log::kAvisoPulso,
       .verificaConexao = false});
}

bool CouponCursor::retomaCupom() {
  const sql::RecordSet& cupons = ctx_.queries.CliCupom();
  if (cupons.isEmpty() || cupons.eof()) return false;
  // The connection test of the first failure has waited for a lost connection to come back.
  if (!AtualizaFlagCupom(ctx_, 0) && !AtualizaFlagCupom(ctx_, 0)) return false;
  if (takeBack_) {
    const CouponKey c = ctx_.cupom;
    takeBack_(ctx_, c.dia(), c.loja, c.pdv, c.cupom);
  }
  return true;
}

void CouponCursor::garanteDetalhes() {
  // One retry: CliCupomAfterScroll clears the failure list and reopens every detail query; if any
  // still fails, the exception names each failed query and the last error text.
  if (detalhesLidos()) return;
  CliCupomAfterScroll();
  if (detalhesLidos()) return;
  throw sql::DbError(QStringLiteral("Registros do cupom não lidos (") +
                     detalhesComFalha_.join(QStringLiteral(", ")) + QStringLiteral("): ") + falhaDetalhes_);
}

void CouponCursor::reabre(sql::Query& query, const QString& nome, const QString& titulo,
                          bool contaRegistros) {
  const CouponKey c = ctx_.cupom;
  const QDateTime& dataProc = c.dataProc;
  const int loja = c.loja;
  const int pdv = c.pdv;
  const int cupom = c.cupom;
  try {
    const QVariant data(dataProc);

    query.close();
    // Each detail statement names the coupon's key its own way; only the names its text
    // uses are given.
    const QStringList nomes = query.paramNames();
    // Only the candidate name is upper-cased before the lookup, so it matches the names paramNames
    // reports in upper case; a name the text lacks is skipped.
    const auto define = [&](const QString& parametro, const QVariant& valor) {
      if (nomes.contains(parametro.toUpper())) query.setParam(parametro, valor);
    };
    define(QStringLiteral("DataProc"), data);
    define(QStringLiteral("Data_Mov"), data);
    define(QStringLiteral("NroCupom"), cupom);
    define(QStringLiteral("Pdv"), pdv);
    define(QStringLiteral("CodLoja"), loja);
    define(QStringLiteral("NUM_CUPOM"), cupom);
    define(QStringLiteral("NUM_PDV"), pdv);
    define(QStringLiteral("COD_LOJA"), loja);
    // These markers become the last debug step, which HandleError stores with an occurrence, so a
    // failed open names its query.
    ctx_.debug.ModoDepuracao(QStringLiteral("CliCupomAfterScroll Antes ") + nome + QStringLiteral(".Open"));
    query.open();
    documentosPorDigitos(query.records());
    QString depois = QStringLiteral("CliCupomAfterScroll Depois ") + nome + QStringLiteral(".Open");
    if (contaRegistros)
      depois += QStringLiteral(" RECORDCOUNT ") + QString::number(query.records().recordCount());
    ctx_.debug.ModoDepuracao(depois);
  } catch (const std::exception& e) {
    // The failure is kept and recorded but not rethrown, so the remaining detail queries still
    // open; falhaDetalhes_ keeps only the latest error text. As a kind 2 occurrence, it counts
    // against a coupon opened with iniciaCupom.
    detalhesComFalha_ << nome;
    falhaDetalhes_ = errorText(e);
    ctx_.recorder.HandleError({.loja = loja,
                               .data = dataProc,
                               .pdv = pdv,
                               .cupom = cupom,
                               .titulo = titulo,
                               .texto = errorText(e)});
  }
}

void CouponCursor::CliCupomAfterScroll() {
  detalhesComFalha_.clear();
  falhaDetalhes_.clear();
  PosQuerySet& q = ctx_.queries;
  const sql::RecordSet& cupons = q.CliCupom();
  // On an empty list or past its end, every detail query is closed and the key is cleared, so
  // nothing from the previous coupon stays open.
  if (cupons.isEmpty() || cupons.eof()) {
    for (sql::Query* detalhe : {&q.ZQryItens, &q.QrySelFinc, &q.QrySelFinc2, &q.QryCupomFinalizadoras,
                                &q.QryCupomFinalizadorasNF, &q.QryVerificaNFx}) {
      detalhe->close();
    }
    ctx_.cupom = {};
    return;
  }
  ctx_.cupom = CouponKey::of(cupons);
  ctx_.debug.ModoDepuracao(QStringLiteral("CliCupomAfterScroll Data:") +
                           cupons.field(QStringLiteral("DataProc")).asString() + QStringLiteral("NroCupom") +
                           cupons.field(QStringLiteral("NroCupom")).asString() + QStringLiteral("Pdv") +
                           cupons.field(QStringLiteral("Pdv")).asString() + QStringLiteral("CodLoja") +
                           cupons.field(QStringLiteral("CodLoja")).asString());
  // QryVerificaNFx needs its text before reabre reads its parameter names.
  garanteTexto(q.QryVerificaNFx, kTextoVerificaNFx, ctx_.pos);
  reabre(q.ZQryItens, QStringLiteral("CliItens"), QStringLiteral("CliCupomAfterScroll CliItens"), false);
  reabre(q.QrySelFinc, QStringLiteral("CliSelFinc"), QStringLiteral("CliCupomAfterScroll CliSelFinc"), false);
  reabre(q.QrySelFinc2, QStringLiteral("CliSelFinc2"), QStringLiteral("CliCupomAfterScroll CliSelFinc2"),
         false);
  reabre(q.QryCupomFinalizadoras, QStringLiteral("CliCupomFinalizadoras"),
         QStringLiteral("CliCupomAfterScroll CliCupomFinalizadoras"), true);
  reabre(q.QryCupomFinalizadorasNF, QStringLiteral("CliCupomFinalizadorasNF"),
         QStringLiteral("CliCupomAfterScroll CliCupomFinalizadorasNF"), true);
  reabre(q.QryVerificaNFx, QStringLiteral("DMTabKW.CliVerificaNFx"),
         QStringLiteral("CliCupomAfterScroll CliCupomAfterScroll"), false);
}

void CouponCursor::reabreCorresBancario() {
  // Reopened whole each time, with no coupon key; its text filters only on LV = 0.
  sql::Query& query = ctx_.queries.QryBuscaCorresBancario;
  garanteTexto(query, kTextoCorresBancario, ctx_.pos);
  query.close();
  query.open();
}

}  // namespace pulso::pass
