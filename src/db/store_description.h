#pragma once

#include <QString>
#include <QVariant>

namespace pulso::sql {
class RecordSet;
}

namespace pulso::db {

// The DESCRICAO column of the store lists: the store code left-padded with blanks to 4
// characters, a separator (" - " on the POS lists, "  -  " on the ERP list), the store name.
QString descricaoLoja(const QVariant& codLoja, const QString& nome, const QString& separator);

// Adds the computed DESCRICAO column to a freshly opened store list (COD_LOJA, DES_LOJA) and
// leaves the cursor on the first store. The list's own after-scroll work (the ERP store
// lookup) belongs to the operator's and the pass's moves, not to this walk.
void addDescricaoColumn(sql::RecordSet& lojas, const QString& separator);

}  // namespace pulso::db
