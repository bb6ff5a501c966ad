/*
 * Keeps the held-coupon list in TAB_CUPOM_RETIDO_ONLINE, with two in-memory sets beside it.
 * naLista_ holds the keys on the table, loaded once by garanteTabela and then kept in step with
 * this object's own writes. retidosNestaExecucao_ holds the keys this object held. Every method
 * that touches the table goes through garanteTabela first, which creates the table when it is
 * missing. retem updates or inserts a row and retira deletes one. pulaNestaExecucao trims the run
 * set to the rows still flagged 'S', and liberaTodos clears the flags and empties the run set.
 * Each write runs in its own committed write scope.
 */
#include "pass/held_coupons.h"

#include "db/erp_data_module.h"
#include "sql/query.h"

namespace pulso::pass {

namespace {

// The length of DES_MOTIVO, both in the created table and in the cut applied before a reason is
// written.
constexpr int kTamanhoMotivo = 1000;

// The primary-key match shared by the update and the delete; defineChave binds its four
// parameters.
const char* const kChave =
    "COD_LOJA = :COD_LOJA AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND DTA_CUPOM = "
    ":DTA_CUPOM";

void defineChave(sql::Query& qry, const CouponKey& c) {
  qry.setParam(QStringLiteral("COD_LOJA"), c.loja);
  qry.setParam(QStringLiteral("NUM_PDV"), c.pdv);
  qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), c.cupom);
  // The full date-time is bound, since DTA_CUPOM is a timestamp column of the key.
  qry.setParam(QStringLiteral("DTA_CUPOM"), c.dataProc);
}

// A row of TAB_CUPOM_RETIDO_ONLINE.
CupomRetido cupomDaLinha(const sql::Query& qry) {
  // Only 'S' reads as held; any other flag reads as released.
  return {.loja = qry.field(QStringLiteral("COD_LOJA")).asInteger(),
          .pdv = qry.field(QStringLiteral("NUM_PDV")).asInteger(),
          .cupom = qry.field(QStringLiteral("NUM_CUPOM_FISCAL")).asInteger(),
          .dataProc = qry.field(QStringLiteral("DTA_CUPOM")).asDateTime(),
          .motivo = qry.field(QStringLiteral("DES_MOTIVO")).asString(),
          .tentativas = qry.field(QStringLiteral("NUM_TENTATIVAS")).asInteger(),
          .primeiraVez = qry.field(QStringLiteral("DTA_PRIMEIRA")).asDateTime(),
          .ultimaVez = qry.field(QStringLiteral("DTA_ULTIMA")).asDateTime(),
          .retido = qry.field(QStringLiteral("FLG_RETIDO")).asString() == QLatin1String("S")};
}

}  // namespace

QString CuponsRetidos::TextoExisteTabela(sql::DbKind erpDbKind) {
  // SQL Server and Oracle each use their own catalog; every other kind is asked through
  // RDB$RELATIONS. The name is compared in upper case in all three.
  if (erpDbKind == sql::DbKind::SqlServer) {
    return QStringLiteral(
        "SELECT COUNT(*) AS QTD FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'TAB_CUPOM_RETIDO_ONLINE'");
  }
  if (erpDbKind == sql::DbKind::Oracle) {
    return QStringLiteral(
        "SELECT COUNT(*) AS QTD FROM USER_TABLES WHERE TABLE_NAME = 'TAB_CUPOM_RETIDO_ONLINE'");
  }
  return QStringLiteral(
      "SELECT COUNT(*) AS QTD FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TAB_CUPOM_RETIDO_ONLINE'");
}

QString CuponsRetidos::TextoCriaTabela(sql::DbKind erpDbKind) {
  // These defaults serve every kind except SQL Server and Oracle.
  QString inteiro = QStringLiteral("INTEGER");
  QString momento = QStringLiteral("TIMESTAMP");
  QString texto = QStringLiteral("VARCHAR");
  if (erpDbKind == sql::DbKind::SqlServer) {
    inteiro = QStringLiteral("INT");
    momento = QStringLiteral("DATETIME");
  } else if (erpDbKind == sql::DbKind::Oracle) {
    inteiro = QStringLiteral("NUMBER(10)");
    momento = QStringLiteral("DATE");
    texto = QStringLiteral("VARCHAR2");
  }
  // The first arg call fills %1, %2 and %3 in every place they appear; the second fills the
  // remaining %4 with kTamanhoMotivo.
  return QStringLiteral(
             "CREATE TABLE TAB_CUPOM_RETIDO_ONLINE (COD_LOJA %1 NOT NULL, NUM_PDV %1 NOT NULL, "
             "NUM_CUPOM_FISCAL %1 NOT NULL, DTA_CUPOM %2 NOT NULL, DES_MOTIVO %3(%4), NUM_TENTATIVAS %1 NOT "
             "NULL, DTA_PRIMEIRA %2 NOT NULL, DTA_ULTIMA %2 NOT NULL, FLG_RETIDO CHAR(1) NOT NULL, "
             "CONSTRAINT PK_TAB_CUPOM_RETIDO_ONLINE PRIMARY KEY (COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, "
             "DTA_CUPOM))")
      .arg(inteiro, momento, texto)
      .arg(kTamanhoMotivo);
}

// For example, store 1, PDV 7 and coupon 123 give "1|7|123|" followed by 14 digits from year to
// second. Two times that differ only in milliseconds therefore give the same key.
QString CuponsRetidos::chave(int loja, int pdv, int cupom, const QDateTime& dataProc) {
  // Seconds are what both databases keep of a movement's time.
  return QString::number(loja) + u'|' + QString::number(pdv) + u'|' + QString::number(cupom) + u'|' +
         dataProc.toString(QStringLiteral("yyyyMMddHHmmss"));
}

void CuponsRetidos::garanteTabela() {
  // Runs once per object. Rows written by anything other than this object after the load do not
  // reach naLista_.
  if (tabelaPronta_) return;
  const sql::DbKind kind = erp_.erpDbKind;
  sql::Query existe = erp_.query(QStringLiteral("QryExisteCuponsRetidos"));
  existe.setSql(TextoExisteTabela(kind));
  existe.open();
  // A count of 0 means the table does not exist yet.
  if (existe.field(QStringLiteral("QTD")).asInteger() == 0) {
    // Table definitions go in a transaction of their own, committed before the table is used.
    sql::Query cria = erp_.query(QStringLiteral("QryCriaCuponsRetidos"));
    cria.setSql(TextoCriaTabela(kind));
    sql::WriteScope escrita = erp_.writeScope();
    cria.execSql();
    escrita.commit();
  }
  // The flag is set last, so a throw while creating or reading leaves the whole step to be tried
  // again on the next call.
  naLista_.clear();
  for (const CupomRetido& r : leLista()) naLista_.insert(chave(r.loja, r.pdv, r.cupom, r.dataProc));
  tabelaPronta_ = true;
}

bool CuponsRetidos::retem(const CouponKey& c, const QString& motivo) {
  garanteTabela();
  // Both sets change before the write; if the write throws, the key still counts as held in
  // memory.
  retidosNestaExecucao_.insert(chave(c));
  naLista_.insert(chave(c));
  const QDateTime agora = QDateTime::currentDateTime();
  const QString motivoGravado = motivo.left(kTamanhoMotivo);
  sql::WriteScope escrita = erp_.writeScope();
  sql::Query atualiza = erp_.query(QStringLiteral("QryAtualizaCupomRetido"));
  atualiza.setSql(
      QStringLiteral("UPDATE TAB_CUPOM_RETIDO_ONLINE SET DES_MOTIVO = :DES_MOTIVO, NUM_TENTATIVAS = "
                     "NUM_TENTATIVAS + 1, DTA_ULTIMA = :DTA_ULTIMA, FLG_RETIDO = 'S' WHERE ") +
      QString::fromLatin1(kChave));
  defineChave(atualiza, c);
  atualiza.setParam(QStringLiteral("DES_MOTIVO"), motivoGravado);
  atualiza.setParam(QStringLiteral("DTA_ULTIMA"), agora);
  // An existing row, whether held or released, gets one more attempt, the new reason and the flag
  // back to 'S'. The caller is then told the coupon was already listed.
  if (atualiza.execSql() > 0) {
    escrita.commit();
    return false;
  }
  // There was no row: the first hold starts with 1 attempt and equal first and last times.
  sql::Query insere = erp_.query(QStringLiteral("QryInsereCupomRetido"));
  insere.setSql(QStringLiteral(
      "INSERT INTO TAB_CUPOM_RETIDO_ONLINE (COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_MOTIVO, "
      "NUM_TENTATIVAS, DTA_PRIMEIRA, DTA_ULTIMA, FLG_RETIDO) VALUES (:COD_LOJA, :NUM_PDV, :NUM_CUPOM_FISCAL, "
      ":DTA_CUPOM, :DES_MOTIVO, 1, :DTA_PRIMEIRA, :DTA_ULTIMA, 'S')"));
  defineChave(insere, c);
  insere.setParam(QStringLiteral("DES_MOTIVO"), motivoGravado);
  insere.setParam(QStringLiteral("DTA_PRIMEIRA"), agora);
  insere.setParam(QStringLiteral("DTA_ULTIMA"), agora);
  insere.execSql();
  escrita.commit();
  return true;
}

void CuponsRetidos::retira(const CouponKey& c) {
  garanteTabela();
  // Most coupons were never held: no statement for them.
  if (!naLista_.remove(chave(c))) return;
  // A coupon that was taken off the list is no longer skipped in this run either.
  retidosNestaExecucao_.remove(chave(c));
  sql::Query apaga = erp_.query(QStringLiteral("QryRetiraCupomRetido"));
  apaga.setSql(QStringLiteral("DELETE FROM TAB_CUPOM_RETIDO_ONLINE WHERE ") + QString::fromLatin1(kChave));
  defineChave(apaga, c);
  sql::WriteScope escrita = erp_.writeScope();
  apaga.execSql();
  escrita.commit();
}

QSet<QString> CuponsRetidos::pulaNestaExecucao() {
  QSet<QString> pula;
  // When nothing was held in this run, no query is made.
  if (retidosNestaExecucao_.isEmpty()) return pula;
  // The whole table is read again each time, so releases made outside this object are seen.
  for (const CupomRetido& r : lista()) {
    const QString k = chave(r.loja, r.pdv, r.cupom, r.dataProc);
    if (r.retido && retidosNestaExecucao_.contains(k)) pula.insert(k);
  }
  // What the operator released is tried again from now on, in this run too.
  retidosNestaExecucao_ = pula;
  return pula;
}

// garanteTabela uses leLista directly, because going through lista would call garanteTabela again
// from inside itself.
QList<CupomRetido> CuponsRetidos::lista() {
  garanteTabela();
  return leLista();
}

QList<CupomRetido> CuponsRetidos::leLista() {
  sql::Query qry = erp_.query(QStringLiteral("QryListaCuponsRetidos"));
  qry.setSql(QStringLiteral(
      "SELECT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_MOTIVO, NUM_TENTATIVAS, DTA_PRIMEIRA, "
      "DTA_ULTIMA, FLG_RETIDO FROM TAB_CUPOM_RETIDO_ONLINE ORDER BY DTA_PRIMEIRA, COD_LOJA, NUM_PDV, "
      "NUM_CUPOM_FISCAL"));
  qry.open();
  QList<CupomRetido> lista;
  // Ordered by first hold, then store, PDV and coupon.
  for (qry.first(); !qry.eof(); qry.next()) lista.append(cupomDaLinha(qry));
  return lista;
}

QList<RetidosDaLoja> CuponsRetidos::resumoPorLoja(int porLoja) {
  garanteTabela();
  sql::Query qry = erp_.query(QStringLiteral("QryResumoCuponsRetidos"));
  // The bound is a whole number of ours, written into the text: every kind reads it the same.
  qry.setSql(
      QStringLiteral(
          "SELECT COD_LOJA, NUM_PDV, NUM_CUPOM_FISCAL, DTA_CUPOM, DES_MOTIVO, NUM_TENTATIVAS, "
          "DTA_PRIMEIRA, DTA_ULTIMA, FLG_RETIDO, QTD FROM (SELECT R.COD_LOJA, R.NUM_PDV, "
          "R.NUM_CUPOM_FISCAL, R.DTA_CUPOM, R.DES_MOTIVO, R.NUM_TENTATIVAS, R.DTA_PRIMEIRA, R.DTA_ULTIMA, "
          "R.FLG_RETIDO, COUNT(*) OVER "
          "(PARTITION BY R.COD_LOJA) AS QTD, ROW_NUMBER() OVER (PARTITION BY R.COD_LOJA ORDER BY "
          "R.DTA_PRIMEIRA, R.NUM_PDV, R.NUM_CUPOM_FISCAL) AS ORDEM FROM TAB_CUPOM_RETIDO_ONLINE R "
          "WHERE R.FLG_RETIDO = 'S') X WHERE X.ORDEM <= %1 ORDER BY X.COD_LOJA, X.ORDEM")
          .arg(qMax(1, porLoja)));
  qry.open();
  QList<RetidosDaLoja> lojas;
  for (qry.first(); !qry.eof(); qry.next()) {
    const int loja = qry.field(QStringLiteral("COD_LOJA")).asInteger();
    // Rows arrive ordered by store, so a new entry begins whenever the store code changes.
    if (lojas.isEmpty() || lojas.last().loja != loja) {
      lojas.append({.loja = loja, .total = qry.field(QStringLiteral("QTD")).asInteger(), .primeiros = {}});
    }
    // With porLoja at 0 or below, only the totals are kept.
    if (porLoja > 0) lojas.last().primeiros.append(cupomDaLinha(qry));
  }
  return lojas;
}

int CuponsRetidos::liberaTodos(int loja) {
  garanteTabela();
  sql::Query qry = erp_.query(QStringLiteral("QryLiberaCuponsRetidos"));
  QString texto =
      QStringLiteral("UPDATE TAB_CUPOM_RETIDO_ONLINE SET FLG_RETIDO = 'N' WHERE FLG_RETIDO = 'S'");
  // Store 0 means every store.
  if (loja != 0) texto += QStringLiteral(" AND COD_LOJA = :COD_LOJA");
  qry.setSql(texto);
  if (loja != 0) qry.setParam(QStringLiteral("COD_LOJA"), loja);
  sql::WriteScope escrita = erp_.writeScope();
  const int liberados = static_cast<int>(qry.execSql());
  escrita.commit();
  // Emptying the run set makes pulaNestaExecucao skip nothing, so the next pass tries the released
  // coupons. naLista_ is left as it is, because the rows stay on the table.
  retidosNestaExecucao_.clear();
  return liberados;
}

}  // namespace pulso::pass
