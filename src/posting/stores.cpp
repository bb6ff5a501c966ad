#include "posting/stores.h"

#include "common/text.h"
#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "pass/pass_context.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::posting {

QList<int> LojasAtendidas(pass::PassContext& ctx) {
  // The list is read without moving it: its current row is the store the service works on.
  QList<int> lojas;
  const sql::RecordSet& lista = ctx.pos.CliVerifCGC();
  const int coluna = lista.columnIndex(QStringLiteral("NUM_CGC"));
  if (coluna < 0) return lojas;
  // The look-up that moving the list makes (QryVerifCGCNortica), on a statement of its own.
  sql::Query qry = ctx.erp.query(QStringLiteral("QryLojaAtendida"));
  qry.setSql(db::TextoVerifCGCNortica());
  for (const QVariantList& linha : lista.allRows()) {
    qry.setParam(QStringLiteral("NUM_CGC"), common::SomenteNumeros(linha.value(coluna).toString()));
    qry.open();
    if (qry.isEmpty()) continue;
    const int loja = qry.field(QStringLiteral("COD_LOJA")).asInteger();
    if (!lojas.contains(loja)) lojas.append(loja);
  }
  return lojas;
}

}  // namespace pulso::posting
