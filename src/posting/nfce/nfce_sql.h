#pragma once

#include <QStringList>

#include "sql/database_kind.h"

namespace pulso::posting {

// qryTodosNFCe (POS): the NFC-e registers (store, register) of the POS database.
QStringList TextoQryTodosNFCe(sql::DbKind posKind);
// qrChaveDivergNFCE (POS): the documents of a register (pLOJA, pPDV) whose note key differs
// from the key printed on the coupon, issued from PDATAM (maintenance) or in the last ten
// days (automatic) up to today.
QStringList TextoQrChaveDivergNFCE(sql::DbKind posKind, bool pManutencao);
// qrChaveM45 (POS): the register's documents with a key whose note has no header, from
// PDATAINI on.
QStringList TextoQrChaveM45(sql::DbKind posKind);
// The read flag of a coupon (POS; pLoja, pPdv, pCupom, pData).
QStringList TextoQryCupomLido();

// ERP statements over the fiscal document register.
QStringList TextoQryVerificaSEQ_CUPOM();
QStringList TextoQrUpdateChave();
QStringList TextoQryUpdateTab_seq_Cupom();

}  // namespace pulso::posting
