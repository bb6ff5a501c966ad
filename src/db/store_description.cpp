/*
 * Composes the DESCRICAO text of a store and writes it into every row of a store list.
 */
#include "db/store_description.h"

#include "common/text.h"
#include "sql/record_set.h"

namespace pulso::db {

QString descricaoLoja(const QVariant& codLoja, const QString& nome, const QString& separator) {
  return common::PreencheBrancos(codLoja.toString(), 4) + separator + nome;
}

void addDescricaoColumn(sql::RecordSet& lojas, const QString& separator) {
  // The after-scroll hook is removed during the walk so it does not fire once per row. It is
  // restored before the final move to the first store.
  const std::function<void()> hook = lojas.afterScroll();
  lojas.setAfterScroll({});
  lojas.addColumn(QStringLiteral("DESCRICAO"));
  for (lojas.first(); !lojas.eof(); lojas.next()) {
    lojas.setValue(QStringLiteral("DESCRICAO"),
                   descricaoLoja(lojas.field(QStringLiteral("COD_LOJA")).value(),
                                 lojas.field(QStringLiteral("DES_LOJA")).asString(), separator));
  }
  lojas.setAfterScroll(hook);
  lojas.first();
}

}  // namespace pulso::db
