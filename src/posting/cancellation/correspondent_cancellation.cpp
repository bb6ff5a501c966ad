/*
 * Undoes a banking-correspondent operation in the ERP when the register reports it cancelled.
 * ProcessaCancCorresBancario reads the current entry of CliBuscaCorresBancario. It looks up the
 * latest matching pending treasury movement and the latest matching coupon-tender row, with
 * statements built by umaLinha for the ERP's kind. It deletes what it found in one ERP transaction
 * and then, in a separate POS transaction, sets LV to 1 on that single ZAN_M42 row. An entry with
 * no match is left untouched.
 */
#include "posting/cancellation/correspondent_cancellation.h"

#include <QDateTime>
#include <QTime>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "log/recorder.h"
#include "pass/error_text.h"
#include "pass/pass_context.h"
#include "pass/pos_query_set.h"
#include "sql/connection.h"
#include "sql/query.h"

namespace pulso::posting {

namespace {

QString L(const char* text) { return QString::fromLatin1(text); }

// The operation types and the bound "at or before the cancellation hour" make the latest earlier
// matching movement the one removed.
const char* const kCaixaOnde =
    " from tab_caixa_mov_temp where Cod_loja = :Cod_loja and Cod_Caixa = :Cod_Caixa and Dta_Mov = :Dta_Mov "
    "and "
    "Cod_Operador = :Cod_Operador and Valor_Mov = :Valor_Mov and Cod_tipo in (500,501,502,503,504,505) and "
    "Hra_mov <= :Hora_Canc";
const char* const kCaixaOrdem = " order by Hra_mov desc, cod_mov desc";
const char* const kFinalizadoraOnde =
    " FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = :COD_LJ AND NUM_PDV = :CAIXA AND DTA_VENDA = :DATA AND "
    "COD_OPERADOR = :OPERADOR AND VAL_LIQUIDO = :VALOR AND COD_TIPO IN (500,501,502,503,504,505) AND "
    "HORA_MOV <= "
    ":HORA";
// Ties on the hour are broken by the higher coupon number and tender sequence, so the row picked
// does not depend on the database's order.
const char* const kFinalizadoraOrdem = " ORDER BY HORA_MOV DESC, NUM_CUPOM_FISCAL DESC, NUM_SEQ_FIN DESC";

// One row at most, the first of the order: "first 1" (Firebird), "top 1" (SQL Server), or
// rownum over the ordered rows (Oracle, where rownum is given before the order).
QString umaLinha(sql::DbKind kind, const QString& colunas, const char* onde, const char* ordem) {
  // Oracle applies rownum before ORDER BY, so the ordered select is wrapped and rownum is taken
  // outside, giving "select * from (select cod_mov from tab_caixa_mov_temp ... order by Hra_mov
  // desc, cod_mov desc) where rownum = 1".
  if (kind == sql::DbKind::Oracle) {
    return QStringLiteral("select * from (select ") + colunas + L(onde) + L(ordem) +
           QStringLiteral(") where rownum = 1");
  }
  // Every kind other than Oracle and SQL Server, Firebird and None included, gets "first 1".
  const QString limite =
      kind == sql::DbKind::SqlServer ? QStringLiteral("top 1 ") : QStringLiteral("first 1 ");
  return QStringLiteral("select ") + limite + colunas + L(onde) + L(ordem);
}

// HHMM as the register writes it, seconds 00.
QTime horaCancelamento(int hora) { return QTime(hora / 100 % 24, hora % 100 % 60, 0); }

}  // namespace

QString TextoBuscaCaixaCorresBancario(sql::DbKind erpDbKind) {
  return umaLinha(erpDbKind, QStringLiteral("cod_mov"), kCaixaOnde, kCaixaOrdem);
}

QString TextoBuscaFinalizadoraCorresBancario(sql::DbKind erpDbKind) {
  return umaLinha(
      erpDbKind,
      QStringLiteral("COD_LOJA, DTA_VENDA, NUM_CUPOM_FISCAL, NUM_PDV, NUM_SEQ_FIN, COD_FINALIZADORA"),
      kFinalizadoraOnde, kFinalizadoraOrdem);
}

void ProcessaCancCorresBancario(pass::PassContext& ctx) {
  const sql::RecordSet& e = ctx.queries.CliBuscaCorresBancario();
  const int loja = e.field(QStringLiteral("COD_LOJA")).asInteger();
  const int pdv = e.field(QStringLiteral("NUM_PDV")).asInteger();
  const int cupom = e.field(QStringLiteral("NUM_CUPOM_FISCAL")).asInteger();
  // Read before the try so the error record can name the coupon. Only its date part feeds the ERP
  // look-ups.
  const QDateTime dataVenda = e.field(QStringLiteral("DATA_VENDA")).asDateTime();
  db::ErpDataModule& erp = ctx.erp;
  try {
    const QDate dia = dataVenda.date();
    // HORA is an HHMM integer: 1437 gives 14:37:00. The modulos keep the time valid, so 2575
    // becomes 01:15:00.
    const QTime hora = horaCancelamento(e.field(QStringLiteral("HORA")).asInteger());
    const int operador = e.field(QStringLiteral("COD_OPERADOR")).asInteger();
    const double valor = e.field(QStringLiteral("VALOR_PARCELA")).asFloat();

    sql::Query caixa = erp.query(QStringLiteral("QryBuscaCaixaCorresBancario"));
    caixa.setSql(TextoBuscaCaixaCorresBancario(erp.erpDbKind));
    caixa.setParam(QStringLiteral("Cod_loja"), loja);
    caixa.setParam(QStringLiteral("Cod_Caixa"), pdv);
    caixa.setParam(QStringLiteral("Dta_Mov"), dia);
    caixa.setParam(QStringLiteral("Cod_Operador"), operador);
    caixa.setParam(QStringLiteral("Valor_Mov"), valor);
    caixa.setParam(QStringLiteral("Hora_Canc"), hora);
    caixa.open();

    sql::Query fin = erp.query(QStringLiteral("QryBuscaFinalizadoraCorresBancario"));
    fin.setSql(TextoBuscaFinalizadoraCorresBancario(erp.erpDbKind));
    fin.setParam(QStringLiteral("COD_LJ"), loja);
    fin.setParam(QStringLiteral("CAIXA"), pdv);
    fin.setParam(QStringLiteral("DATA"), dia);
    fin.setParam(QStringLiteral("OPERADOR"), operador);
    fin.setParam(QStringLiteral("VALOR"), valor);
    fin.setParam(QStringLiteral("HORA"), hora);
    fin.open();

    // A row from either look-up is enough to go on. Each delete below runs only for the side that
    // found a row.
    if (caixa.isEmpty() && fin.isEmpty()) return;  // unread, looked up again at the next pass

    // The ERP side first: the entry is read only once its records are gone.
    {
      // Both deletes share one ERP transaction, committed before the POS is touched. A failure in
      // the POS update therefore leaves the ERP deletes in place.
      sql::WriteScope escrita = erp.writeScope();
      if (!caixa.isEmpty()) {
        sql::Query del = erp.query();
        del.setSql(QStringLiteral("DELETE FROM TAB_CAIXA_MOV_TEMP WHERE COD_MOV = :COD_MOV_TEMP"));
        // The movement is removed by the cod_mov that the look-up returned, and by nothing else.
        del.setParam(QStringLiteral("COD_MOV_TEMP"), caixa.field(QStringLiteral("cod_mov")).asInteger());
        del.execSql();
      }
      if (!fin.isEmpty()) {
        // That one record, by its whole key: the coupon's other tenders stay.
        sql::Query del = erp.query();
        del.setSql(QStringLiteral(
            "DELETE FROM TAB_CUPOM_FINALIZADORA WHERE COD_LOJA = :LOJA AND DTA_VENDA = :DTA_FIN AND "
            "NUM_CUPOM_FISCAL = :CUPOM AND NUM_PDV = :PDV_FIN AND NUM_SEQ_FIN = :SEQ_FIN AND "
            "COD_FINALIZADORA = "
            ":FINALIZADORA"));
        del.setParam(QStringLiteral("LOJA"), fin.field(QStringLiteral("COD_LOJA")).asInteger());
        del.setParam(QStringLiteral("DTA_FIN"), fin.field(QStringLiteral("DTA_VENDA")).asDate());
        del.setParam(QStringLiteral("CUPOM"), fin.field(QStringLiteral("NUM_CUPOM_FISCAL")).asInteger());
        del.setParam(QStringLiteral("PDV_FIN"), fin.field(QStringLiteral("NUM_PDV")).asInteger());
        del.setParam(QStringLiteral("SEQ_FIN"), fin.field(QStringLiteral("NUM_SEQ_FIN")).asInteger());
        del.setParam(QStringLiteral("FINALIZADORA"),
                     fin.field(QStringLiteral("COD_FINALIZADORA")).asInteger());
        del.execSql();
      }
      escrita.commit();
    }
    // This cancellation only: the coupon's other cancellations wait for their own look-ups.
    sql::Query lido = ctx.pos.query(QStringLiteral("QryUpdtCorresBancarioLido"));
    lido.setSql(QStringLiteral(
        "Update ZAN_M42 SET lv = 1 where M00ZA = :COD_LOJA AND M00AC = :NUM_PDV AND M00AF = :DATA_VENDA AND "
        "M00AD "
        "= :NUM_CUPOM_FISCAL AND LV = 0 AND M42AE = :NUM_FUNCAO AND M42AK = :COD_OPERADOR AND M42AN = "
        ":VALOR_PARCELA AND M42AJ = :HORA"));
    lido.setParam(QStringLiteral("COD_LOJA"), loja);
    lido.setParam(QStringLiteral("NUM_PDV"), pdv);
    // The raw field values are bound here, not the converted day and QTime, so each condition
    // compares against the POS columns as they were read. LV = 0 limits the update to a
    // still-unread entry.
    lido.setParam(QStringLiteral("DATA_VENDA"), e.field(QStringLiteral("DATA_VENDA")).value());
    lido.setParam(QStringLiteral("NUM_CUPOM_FISCAL"), cupom);
    lido.setParam(QStringLiteral("NUM_FUNCAO"), e.field(QStringLiteral("NUM_FUNCAO")).value());
    lido.setParam(QStringLiteral("COD_OPERADOR"), e.field(QStringLiteral("COD_OPERADOR")).value());
    lido.setParam(QStringLiteral("VALOR_PARCELA"), e.field(QStringLiteral("VALOR_PARCELA")).value());
    lido.setParam(QStringLiteral("HORA"), e.field(QStringLiteral("HORA")).value());
    sql::WriteScope escritaPos = ctx.pos.writeScope();
    lido.execSql();
    escritaPos.commit();
  } catch (const std::exception& ex) {
    // Both connections drop any open transaction before the error is recorded, with the
    // exception's class name in the title.
    erp.discardTransaction();
    ctx.pos.discardTransaction();
    ctx.recorder.HandleError(
        {.loja = loja,
         .data = dataVenda,
         .pdv = pdv,
         .cupom = cupom,
         .titulo = QStringLiteral("ERRO AO EXCLUIR CORRESPONDE BANCARIO ") + pass::errorClassName(ex),
         .texto = QStringLiteral("CORRESPONDENTE BANCARIO"),
         .mensagem = pass::errorText(ex)});
  }
}

}  // namespace pulso::posting
