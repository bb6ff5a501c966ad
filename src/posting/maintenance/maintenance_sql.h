#pragma once

#include <QString>

#include "sql/database_kind.h"

namespace pulso::posting {

// The POS read flags the maintenance sets to 1 for a store (CodLoja) up to a day: every row
// dated before DataProc, which is the day after the chosen one at 00:00.
QString TextoZQryProcMR();         // daily closings (ZAN_M05)
QString TextoZQryProcCP();         // coupon headers (ZAN_M00)
QString TextoZQryProcDevolucao();  // returned items (tab_troca_item_dev)

// QryCancSatNfce (POS): the cancelled NFC-e documents from pData on, read or not.
QString TextoQryCancSatNfce();

// ERP statements of the fiscal-document rewrite.
QString TextoQryUpdateTab_seq_CupomManutencao();  // number, serial, key, PIS and COFINS
QString TextoQryCanceladoComDocumento();          // count of the record carrying the document
// The coupon's cancellation record. SQL Server takes no alias after "delete from <table>": it
// names the alias first ("delete s from tab_cupom_cancelado s ...").
QString TextoDeletaCancelado(sql::DbKind erpKind);

// The picker's lists (POS): the registers that sold in a store within a period (DTA_SAIDA,
// DTA_SAIDA_ATE, COD_LOJA), and one register's coupons of a day (COD_LOJA, NUM_PDV, DATAPROC).
QString TextoQryBuscaPDVs();
QString TextoQryCuponsRep();

}  // namespace pulso::posting
