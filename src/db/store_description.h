#pragma once

#include <QString>
#include <QVariant>

namespace pulso::db {

// The DESCRICAO column of the store lists: the store code left-padded with blanks to 4
// characters, a separator (" - " on the POS lists, "  -  " on the ERP list), the store name.
QString descricaoLoja(const QVariant& codLoja, const QString& nome, const QString& separator);

}  // namespace pulso::db
