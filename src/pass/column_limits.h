#pragma once

#include <QHash>
#include <QString>

#include "sql/database_kind.h"

namespace pulso::db {
class ErpDataModule;
}
namespace pulso::sql {
class Query;
}

namespace pulso::pass {

struct PassContext;

// The text columns of the ERP tables the pass writes, with their lengths and whether they
// belong to the primary key, read from the database's own catalogue once per table and kept
// for the life of the service (a table's definition does not change under a running service).
class TamanhoColunas {
 public:
  struct Coluna {
    int tamanho = 0;
    bool chave = false;
  };
  static QString TextoColunas(sql::DbKind erpDbKind);

  const QHash<QString, Coluna>& de(db::ErpDataModule& erp, const QString& tabela);

 private:
  QHash<QString, QHash<QString, Coluna>> tabelas_;
};

// Before an "INSERT INTO T (columns) VALUES (:params)" of a coupon's posting: a text longer
// than its column is cut to the column's length, with a warning naming the coupon, the column
// and the text, so that the row is written instead of refused. A key column is not cut (the
// row would be another one): that throws, and the step fails the coupon.
void AjustaTextos(PassContext& ctx, sql::Query& insert);

}  // namespace pulso::pass
