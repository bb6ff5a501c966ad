#pragma once

#include <QStringList>

#include "pass/pos_sql_variant.h"

namespace pulso::pass {

// ERP statements prepared with the POS ones.
QStringList buildSQLIBInsLogVda();
QStringList buildSQLInsTrocaCliente();
QStringList buildQryInsereCupomFin();
// The tender entity of a tender key. The ERP keeps one key column per POS kind: DES_TECLA
// for SQL Server (and for our Firebird POS), DES_TECLA_2 for Oracle.
QStringList buildQryEntidade(sql::DbKind posKind);

// POS statements whose text does not depend on the layout.
QStringList buildSQLTrocaCliente();
QStringList buildSQLTrocaClienteCanc();
QStringList buildZQryMRSat(sql::DbKind posKind);
QStringList buildZQryItensSAT(sql::DbKind posKind);
QStringList buildQryVerificaNFx();
QStringList buildQryBuscaCorresBancario();

// The readers' statements.
QStringList buildQryVersaoZanthus();
// NFC-e registers of the whole POS database, of a store (pLoja >= 1) and/or of a register
// (pPdv >= 1); parameters pCod_Loja and pPdv only where added.
QStringList buildQryVerificaNfce(sql::DbKind posKind, int pPdv, int pLoja);

}  // namespace pulso::pass
