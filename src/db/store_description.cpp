#include "db/store_description.h"

#include "common/text.h"

namespace pulso::db {

QString descricaoLoja(const QVariant& codLoja, const QString& nome, const QString& separator) {
  return common::PreencheBrancos(codLoja.toString(), 4) + separator + nome;
}

}  // namespace pulso::db
