#pragma once

#include <QString>

#include "pass/pos_sql_variant.h"
#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::db {
class ErpDataModule;
class PosDataModule;
}  // namespace pulso::db
namespace pulso::log {
class Recorder;
class DebugTrace;
}  // namespace pulso::log

namespace pulso::pass {

// The statements whose text depends on the POS kind, the ERP kind or the Zanthus version,
// rebuilt by SetSQL at start-up and at the start of every pass, and the record sets the
// coupon cursor and the posting steps read. POS kind 1 (Firebird) has forms of its own with
// the same result columns as the SQL Server and Oracle forms.
class PosQuerySet {
 public:
  PosQuerySet(db::ErpDataModule& erp, db::PosDataModule& pos, log::Recorder& recorder,
              log::DebugTrace& debug);

  // Rewrites the text of every statement below, reading the Zanthus version (once) and, for
  // the new layout, the serial-number length; writes the coupon query's text to the debug
  // trace. Never opens or closes a record set.
  void SetSQL();
  // What the last SetSQL built the texts for.
  const PosSqlVariant& variant() const { return variant_; }

  // Readers that decide the variants (each records its own failure and returns the safe value).
  int RetornaVersaoZanthus();
  int RetornaVersaoNortica();
  bool VerificaNFCE(int pPdv, int pLoja);
  int FN_SAT_NFCE_NumSerie();

  // The coupon row limit, a text; "100" once the service is up.
  QString couponBatchSize = QStringLiteral("100");

  // ERP statements.
  sql::Query SQLIBInsLogVda;
  sql::Query SQLInsTrocaCliente;
  sql::Query QryInsereCupomFin;
  sql::Query QryEntidade;

  // POS statements.
  sql::Query ZQryCupom;                // -> CliCupom
  sql::Query ZQryItens;                // -> CliItens
  sql::Query QrySelFinc;               // -> CliSelFinc
  sql::Query QrySelFinc2;              // -> CliSelFinc2
  sql::Query QryCupomFinalizadoras;    // -> CliCupomFinalizadoras
  sql::Query QryCupomFinalizadorasNF;  // -> CliCupomFinalizadorasNF
  sql::Query QryVerificaNFx;           // -> CliVerificaNFx
  sql::Query QryBuscaCorresBancario;   // -> CliBuscaCorresBancario
  sql::Query SQLTrocaCliente;
  sql::Query SQLTrocaClienteCanc;
  sql::Query ZQryMRSat;
  sql::Query ZQryItensSAT;
  sql::Query ZqrySAT;

  sql::RecordSet& CliCupom() { return ZQryCupom.records(); }
  sql::RecordSet& CliItens() { return ZQryItens.records(); }
  sql::RecordSet& CliSelFinc() { return QrySelFinc.records(); }
  sql::RecordSet& CliSelFinc2() { return QrySelFinc2.records(); }
  sql::RecordSet& CliCupomFinalizadoras() { return QryCupomFinalizadoras.records(); }
  sql::RecordSet& CliCupomFinalizadorasNF() { return QryCupomFinalizadorasNF.records(); }
  sql::RecordSet& CliVerificaNFx() { return QryVerificaNFx.records(); }
  sql::RecordSet& CliBuscaCorresBancario() { return QryBuscaCorresBancario.records(); }

 private:
  db::ErpDataModule& erp_;
  db::PosDataModule& pos_;
  log::Recorder& recorder_;
  log::DebugTrace& debug_;
  PosSqlVariant variant_;
};

}  // namespace pulso::pass
