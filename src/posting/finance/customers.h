#pragma once

#include <QString>

#include "sql/query.h"
#include "sql/record_set.h"

namespace pulso::db {
class ErpDataModule;
}
namespace pulso::log {
class Recorder;
}
namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The normal forms of a customer document: the last 11 (CPF) or 14 (CNPJ) characters, trimmed
// and left-padded with "0".
QString FormaCPF(const QString& texto);
QString FormaCNPJ(const QString& texto);

// The ERP customer behind what the register recorded as the buyer (a CPF, a CNPJ or an ERP
// customer code), and the customer record the lookup leaves behind.
class Clientes {
 public:
  Clientes(db::ErpDataModule& erp, log::Recorder& recorder);

  // The ERP customer code for the identification, 0 when none. A code finds only customers
  // flagged FLG_ENVIA_CODIGO = 'S'; documents are tried in both normal forms and, failing
  // that, as the ending of a stored document. An empty identification stands for the cash
  // customer; "0" (or any all-zero document) is not searched. CliCodCliNortica stays on the
  // customer found, or empty. Failures are recorded and give 0.
  int BuscaCodCliNorticaNOVO(const QString& CodCliente);

  sql::Query QryCodCliNortica;
  sql::RecordSet& CliCodCliNortica() { return QryCodCliNortica.records(); }

  // The customer columns of the current receipt tender line (CODCLI_NORTICA, NOME, NUMCGC,
  // added when the record set lacks them): the customer found for its COD_CLIENTE, or the cash
  // customer when COD_CLIENTE is "0".
  void CalculaClienteRecebimento(sql::RecordSet& linha);

 private:
  bool pesquisa(const QString& documento, qint64 codigo);

  db::ErpDataModule& erp_;
  log::Recorder& recorder_;
};

// The tender line an automatic registration works on.
struct LinhaCadastro {
  sql::RecordSet& linha;           // CliSelFinc or CliSelFinc2, on the cheque's line
  const sql::RecordSet& entidade;  // CliEntidade, on the line's entity
  int lojaCliente = 0;             // store the new customer is linked to
  QString stepLabel;
};

// Registers the cheque's unknown customer under the next customer code of the store, links it
// to the store, advances the counter and posts the cheque receivable against it; only while
// the configuration's StatusCli is 1. Each of the four statements is written on its own;
// every failure is recorded and none is passed on.
void CadastroAutomatico(db::ErpDataModule& erp, log::Recorder& recorder, const LinhaCadastro& dados);
// The same for a non-fiscal receipt line: values from VAL_RECEB_FIN, the movement type of the
// line's own function.
void CadastroAutomaticoRecebimento(db::ErpDataModule& erp, log::Recorder& recorder,
                                   const LinhaCadastro& dados);

// The pass's current lines: the sale tender of CliSelFinc (linked to the store of the coupon's
// items) and the receipt line of CliSelFinc2 (linked to its own store), with CliEntidade.
void CadastroAutomatico(pass::PassContext& ctx);
void CadastroAutomaticoRecebimento(pass::PassContext& ctx);

}  // namespace pulso::posting
