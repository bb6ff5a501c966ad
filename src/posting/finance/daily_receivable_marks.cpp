/*
 * Keeps a side table of marks recording what each coupon tender line put into a daily synthetic
 * receivable row of TAB_FLUXO, so that the amount can later be taken back out.
 * GaranteMarcasSintetico finds or creates the table once per pass and records that on the pass
 * context; the functions that read or write marks call it first. Posting checks CupomNoSintetico
 * and writes MarcaCupomNoSintetico next to its addition. Removal goes through retira, which sums
 * the matching marks per entity and partner, subtracts each sum from the open daily row, deletes
 * those marks and drops rows left empty. ForaDoSintetico supplies the filter that keeps marked
 * daily rows out of deletions made by coupon key.
 */
#include "posting/finance/daily_receivable_marks.h"

#include <QMap>
#include <utility>

#include "db/erp_data_module.h"
#include "pass/pass_context.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

// The daily row of an entity, as the synthetic posting finds it.
const char* const kLinhaDoDia =
    "COD_LOJA = :COD_LOJA AND TIPO_CONTA = 1 AND TIPO_PARCEIRO = 3 AND COD_PARCEIRO = :COD_PARCEIRO AND "
    "DTA_EMISSAO = :DTA_EMISSAO AND COD_ENTIDADE = :COD_ENTIDADE";
// A receivable the ERP has not closed: what a removal by coupon may touch.
const char* const kAberta =
    "FLG_LEITURA_VDA = 'S' AND FLG_QUITADO = 'N' AND NUM_BORDERO = 0 AND FLG_CONFERIDO_TES = 'N' AND NUM_NF "
    "= 0 "
    "AND FLG_ELETRONICO = 'N' AND COD_MOTIVO IS NULL";
// The marks of the same daily row.
const char* const kMarcasDoDia =
    "SELECT * FROM TAB_FLUXO_SINTETICO_CUPOM MARCA WHERE MARCA.COD_LOJA = :COD_LOJA AND MARCA.DTA_EMISSAO = "
    ":DTA_EMISSAO AND MARCA.COD_ENTIDADE = :COD_ENTIDADE AND MARCA.COD_PARCEIRO = :COD_PARCEIRO";

// The SQL fragments are plain ASCII, so a Latin-1 conversion keeps them unchanged.
QString L(const char* text) { return QString::fromLatin1(text); }

// Binds the four parameters of kLinhaDoDia; kMarcasDoDia uses the same names, so one binding
// serves both the outer delete and its NOT EXISTS subquery.
void chaveDoDia(sql::Query& qry, int loja, const QDate& data, int entidade, int parceiro) {
  qry.setParam(QStringLiteral("COD_LOJA"), loja);
  qry.setParam(QStringLiteral("DTA_EMISSAO"), data);
  qry.setParam(QStringLiteral("COD_ENTIDADE"), entidade);
  qry.setParam(QStringLiteral("COD_PARCEIRO"), parceiro);
}

// Key of the per-row sums. QMap needs operator<, which orders by entity and then partner; the
// GROUP BY already makes each pair unique, so no insert overwrites another.
struct LinhaDoDia {
  int entidade = 0;
  int parceiro = 0;
  bool operator<(const LinhaDoDia& o) const {
    return std::pair(entidade, parceiro) < std::pair(o.entidade, o.parceiro);
  }
};

// Marks of the store's day, of one register or every register (0), of one coupon or every
// coupon (0); `soTesourariaAberta` leaves out registers whose treasury of the day is checked.
void retira(pass::PassContext& ctx, const QDate& data, int loja, int pdv, int cupom,
            bool soTesourariaAberta) {
  GaranteMarcasSintetico(ctx);
  db::ErpDataModule& erp = ctx.erp;

  // The treasury subquery names TAB_FLUXO_SINTETICO_CUPOM without an alias, so this filter only
  // fits statements whose outer table is that table, unaliased, as both the sum and the mark
  // deletion are. A register is left out when any of its status rows for the day has TIPO_STATUS
  // other than 0.
  QString filtro = QStringLiteral("COD_LOJA = :COD_LOJA AND DTA_EMISSAO = :DTA_EMISSAO");
  if (pdv != 0) filtro += QStringLiteral(" AND NUM_PDV = :NUM_PDV");
  if (cupom != 0) filtro += QStringLiteral(" AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL");
  if (soTesourariaAberta) {
    filtro += QStringLiteral(
        " AND NOT EXISTS(SELECT * FROM TAB_TESOURARIA_STATUS WHERE TAB_TESOURARIA_STATUS.COD_LOJA = "
        "TAB_FLUXO_SINTETICO_CUPOM.COD_LOJA AND TAB_TESOURARIA_STATUS.DTA_MOV = "
        "TAB_FLUXO_SINTETICO_CUPOM.DTA_EMISSAO AND TAB_TESOURARIA_STATUS.NUM_PDV = "
        "TAB_FLUXO_SINTETICO_CUPOM.NUM_PDV AND TAB_TESOURARIA_STATUS.TIPO_STATUS <> 0)");
  }
  // Binds exactly the optional parameters that filtro added, so the parameter set always matches
  // the SQL text; a pdv or cupom of 0 adds neither the condition nor the parameter.
  auto filtra = [&](sql::Query& qry) {
    qry.setParam(QStringLiteral("COD_LOJA"), loja);
    qry.setParam(QStringLiteral("DTA_EMISSAO"), data);
    if (pdv != 0) qry.setParam(QStringLiteral("NUM_PDV"), pdv);
    if (cupom != 0) qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), cupom);
  };

  // What the coupons put into each daily row.
  sql::Query marcas = erp.query(QStringLiteral("QryMarcasSintetico"));
  // One sum per daily row key, because store and date are already fixed by the filter. Example:
  // marks of 50 and 30 for entity 4 and partner 9 give a single pair (4, 9) → 80.
  marcas.setSql(QStringLiteral("SELECT COD_ENTIDADE, COD_PARCEIRO, SUM(VAL_PARCELA) AS VAL_PARCELA FROM "
                               "TAB_FLUXO_SINTETICO_CUPOM WHERE ") +
                filtro + QStringLiteral(" GROUP BY COD_ENTIDADE, COD_PARCEIRO"));
  filtra(marcas);
  marcas.open();
  QMap<LinhaDoDia, double> somas;
  for (marcas.first(); !marcas.eof(); marcas.next()) {
    somas.insert({marcas.field(QStringLiteral("COD_ENTIDADE")).asInteger(),
                  marcas.field(QStringLiteral("COD_PARCEIRO")).asInteger()},
                 marcas.field(QStringLiteral("VAL_PARCELA")).asFloat());
  }

  // Each row is handled as state check, subtraction, mark deletion and then removal of an empty
  // row. Marks must be deleted before the empty-row check, or that check would still see them.
  for (auto it = somas.constBegin(); it != somas.constEnd(); ++it) {
    const LinhaDoDia& linha = it.key();
    sql::Query estado = erp.query(QStringLiteral("QryEstadoSintetico"));
    // QTD counts the daily rows with this key and ABERTA counts those still open. Example: one
    // settled row (FLG_QUITADO = 'S') gives QTD 1 and ABERTA 0, so the loop skips the row and its
    // marks stay.
    estado.setSql(QStringLiteral("SELECT COUNT(*) AS QTD, SUM(CASE WHEN ") + L(kAberta) +
                  QStringLiteral(" THEN 1 ELSE 0 END) AS ABERTA FROM TAB_FLUXO WHERE ") + L(kLinhaDoDia));
    chaveDoDia(estado, loja, data, linha.entidade, linha.parceiro);
    estado.open();
    const bool existe = estado.field(QStringLiteral("QTD")).asInteger() > 0;
    const bool aberta = estado.field(QStringLiteral("ABERTA")).asInteger() > 0;
    // A closed row keeps the coupons' money, so it keeps their marks too.
    if (existe && !aberta) continue;

    // The UPDATE repeats kAberta, so it only changes open rows. Example: an open row at 200 with a
    // sum of 80 drops to 120 in both VAL_PARCELA and VAL_TOTAL_NF.
    if (existe) {
      sql::Query subtrai = erp.query(QStringLiteral("QryRetiraSintetico"));
      subtrai.setSql(
          QStringLiteral("UPDATE TAB_FLUXO SET VAL_PARCELA = VAL_PARCELA - :VALPAR, VAL_TOTAL_NF = "
                         "VAL_TOTAL_NF - :VALPAR WHERE ") +
          L(kLinhaDoDia) + QStringLiteral(" AND ") + L(kAberta));
      chaveDoDia(subtrai, loja, data, linha.entidade, linha.parceiro);
      subtrai.setParam(QStringLiteral("VALPAR"), it.value());
      subtrai.execSql();
    }

    // This also runs when no daily row exists, so marks left without a row are cleared. Only the
    // marks inside filtro go, which means the other coupons in the same row keep theirs.
    sql::Query desmarca = erp.query(QStringLiteral("QryDesmarcaSintetico"));
    desmarca.setSql(QStringLiteral("DELETE FROM TAB_FLUXO_SINTETICO_CUPOM WHERE ") + filtro +
                    QStringLiteral(" AND COD_ENTIDADE = :COD_ENTIDADE AND COD_PARCEIRO = :COD_PARCEIRO"));
    filtra(desmarca);
    desmarca.setParam(QStringLiteral("COD_ENTIDADE"), linha.entidade);
    desmarca.setParam(QStringLiteral("COD_PARCEIRO"), linha.parceiro);
    desmarca.execSql();

    // The row goes only when it is open, at exactly zero, and no mark of any register or coupon
    // for the same store, date, entity and partner remains. A row still at zero but marked by
    // another register stays.
    if (existe) {
      sql::Query vazia = erp.query(QStringLiteral("QryDeletaSinteticoVazio"));
      vazia.setSql(QStringLiteral("DELETE FROM TAB_FLUXO WHERE ") + L(kLinhaDoDia) + QStringLiteral(" AND ") +
                   L(kAberta) + QStringLiteral(" AND VAL_PARCELA = 0 AND NOT EXISTS(") + L(kMarcasDoDia) +
                   QStringLiteral(")"));
      chaveDoDia(vazia, loja, data, linha.entidade, linha.parceiro);
      vazia.execSql();
    }
  }
}

}  // namespace

// Counts the table in the catalog of each database kind. Oracle's USER_TABLES only sees the
// connected schema. Any kind other than SQL Server or Oracle is looked up in RDB$RELATIONS. The
// name is compared in upper case.
QString TextoExisteMarcasSintetico(sql::DbKind erpDbKind) {
  if (erpDbKind == sql::DbKind::SqlServer) {
    return QStringLiteral(
        "SELECT COUNT(*) AS QTD FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = "
        "'TAB_FLUXO_SINTETICO_CUPOM'");
  }
  if (erpDbKind == sql::DbKind::Oracle) {
    return QStringLiteral(
        "SELECT COUNT(*) AS QTD FROM USER_TABLES WHERE TABLE_NAME = 'TAB_FLUXO_SINTETICO_CUPOM'");
  }
  return QStringLiteral(
      "SELECT COUNT(*) AS QTD FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TAB_FLUXO_SINTETICO_CUPOM'");
}

// The primary key covers the tender line and the entity, so a line can carry one mark per entity.
// COD_PARCEIRO and VAL_PARCELA are data only, not part of the key.
QString TextoCriaMarcasSintetico(sql::DbKind erpDbKind) {
  QString inteiro = QStringLiteral("INTEGER");
  QString data = QStringLiteral("DATE");
  QString valor = QStringLiteral("NUMERIC(15,2)");
  if (erpDbKind == sql::DbKind::SqlServer) {
    inteiro = QStringLiteral("INT");
    data = QStringLiteral("DATETIME");
  } else if (erpDbKind == sql::DbKind::Oracle) {
    inteiro = QStringLiteral("NUMBER(10)");
    valor = QStringLiteral("NUMBER(15,2)");
  }
  return QStringLiteral(
             "CREATE TABLE TAB_FLUXO_SINTETICO_CUPOM (COD_LOJA %1 NOT NULL, DTA_EMISSAO %2 NOT NULL, NUM_PDV "
             "%1 NOT "
             "NULL, NUM_CUPOM_FISCAL %1 NOT NULL, NUM_SEQ_FIN %1 NOT NULL, COD_ENTIDADE %1 NOT NULL, "
             "COD_PARCEIRO "
             "%1 NOT NULL, VAL_PARCELA %3 NOT NULL, CONSTRAINT PK_TAB_FLUXO_SINTETICO_CUPOM PRIMARY KEY "
             "(COD_LOJA, DTA_EMISSAO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, COD_ENTIDADE))")
      .arg(inteiro, data, valor);
}

// The flag is set only after the table is found or its creation is committed. If the check or the
// creation throws, the flag stays false and the next call tries again.
void GaranteMarcasSintetico(pass::PassContext& ctx) {
  if (ctx.financial.dailyMarksReady) return;
  db::ErpDataModule& erp = ctx.erp;
  const sql::DbKind kind = erp.erpDbKind;
  sql::Query existe = erp.query(QStringLiteral("QryExisteMarcasSintetico"));
  existe.setSql(TextoExisteMarcasSintetico(kind));
  existe.open();
  if (existe.field(QStringLiteral("QTD")).asInteger() == 0) {
    // Table definitions go in a transaction of their own, committed before the table is used.
    sql::Query cria = erp.query(QStringLiteral("QryCriaMarcasSintetico"));
    cria.setSql(TextoCriaMarcasSintetico(kind));
    // The write scope commits the DDL on its own, before any mark is written under the caller's
    // transaction.
    sql::WriteScope escrita = erp.writeScope();
    cria.execSql();
    escrita.commit();
  }
  ctx.financial.dailyMarksReady = true;
}

// The query filters on the whole primary key, so QTD is 0 or 1.
bool CupomNoSintetico(pass::PassContext& ctx, const MarcaSintetico& marca) {
  GaranteMarcasSintetico(ctx);
  sql::Query qry = ctx.erp.query(QStringLiteral("QryCupomNoSintetico"));
  qry.setSql(QStringLiteral(
      "SELECT COUNT(*) AS QTD FROM TAB_FLUXO_SINTETICO_CUPOM WHERE COD_LOJA = :COD_LOJA AND DTA_EMISSAO = "
      ":DTA_EMISSAO AND NUM_PDV = :NUM_PDV AND NUM_CUPOM_FISCAL = :NUM_CUPOM_FISCAL AND NUM_SEQ_FIN = "
      ":NUM_SEQ_FIN AND COD_ENTIDADE = :COD_ENTIDADE"));
  qry.setParam(QStringLiteral("COD_LOJA"), marca.loja);
  qry.setParam(QStringLiteral("DTA_EMISSAO"), marca.data);
  qry.setParam(QStringLiteral("NUM_PDV"), marca.pdv);
  qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), marca.cupom);
  qry.setParam(QStringLiteral("NUM_SEQ_FIN"), marca.sequencia);
  qry.setParam(QStringLiteral("COD_ENTIDADE"), marca.entidade);
  qry.open();
  return qry.field(QStringLiteral("QTD")).asInteger() > 0;
}

// There is no existence check here; inserting a line that is already marked violates the primary
// key and the statement fails.
void MarcaCupomNoSintetico(pass::PassContext& ctx, const MarcaSintetico& marca) {
  GaranteMarcasSintetico(ctx);
  sql::Query qry = ctx.erp.query(QStringLiteral("QryMarcaSintetico"));
  qry.setSql(QStringLiteral(
      "INSERT INTO TAB_FLUXO_SINTETICO_CUPOM (COD_LOJA, DTA_EMISSAO, NUM_PDV, NUM_CUPOM_FISCAL, NUM_SEQ_FIN, "
      "COD_ENTIDADE, COD_PARCEIRO, VAL_PARCELA) VALUES (:COD_LOJA, :DTA_EMISSAO, :NUM_PDV, "
      ":NUM_CUPOM_FISCAL, "
      ":NUM_SEQ_FIN, :COD_ENTIDADE, :COD_PARCEIRO, :VAL_PARCELA)"));
  qry.setParam(QStringLiteral("COD_LOJA"), marca.loja);
  qry.setParam(QStringLiteral("DTA_EMISSAO"), marca.data);
  qry.setParam(QStringLiteral("NUM_PDV"), marca.pdv);
  qry.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), marca.cupom);
  qry.setParam(QStringLiteral("NUM_SEQ_FIN"), marca.sequencia);
  qry.setParam(QStringLiteral("COD_ENTIDADE"), marca.entidade);
  qry.setParam(QStringLiteral("COD_PARCEIRO"), marca.parceiro);
  qry.setParam(QStringLiteral("VAL_PARCELA"), marca.valor);
  qry.execSql();
}

// A single coupon is taken out even when its register's treasury is checked; only closed daily
// rows hold its marks back.
void RetiraCupomDoSintetico(pass::PassContext& ctx, const QDate& data, int loja, int pdv, int cupom) {
  retira(ctx, data, loja, pdv, cupom, false);
}

// A cupom of 0 covers every coupon of the day. Registers with a checked treasury are left out.
void RetiraDiaDoSintetico(pass::PassContext& ctx, const QDate& data, int loja, int pdv) {
  retira(ctx, data, loja, pdv, 0, true);
}

// Begins with " AND", so it is appended to an existing WHERE on TAB_FLUXO. It spares rows of
// partner type 3 that have no tender sequence (NULL or 0) and have at least one mark for the same
// store, date, entity and partner.
QString ForaDoSintetico() {
  return QStringLiteral(
      " AND NOT (TAB_FLUXO.TIPO_PARCEIRO = 3 AND COALESCE(TAB_FLUXO.NUM_SEQ_FIN, 0) = 0 AND EXISTS(SELECT * "
      "FROM "
      "TAB_FLUXO_SINTETICO_CUPOM MARCA WHERE MARCA.COD_LOJA = TAB_FLUXO.COD_LOJA AND MARCA.DTA_EMISSAO = "
      "TAB_FLUXO.DTA_EMISSAO AND MARCA.COD_ENTIDADE = TAB_FLUXO.COD_ENTIDADE AND MARCA.COD_PARCEIRO = "
      "TAB_FLUXO.COD_PARCEIRO))");
}

}  // namespace pulso::posting
