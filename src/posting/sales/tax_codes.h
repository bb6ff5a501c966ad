#pragma once

#include <QString>
#include <QStringList>

#include "sql/database_kind.h"
#include "sql/record_set.h"

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The tax situation letter of an item from TIPO_TRIBUTACAO: 1 "I" (exempt), 3 "F" (tax
// substitution), 6 and 8 "N" (not taxed), anything else "T" (taxed). Only "T" carries an ICMS
// base.
QString LetraTributacao(int tipoTributacao);
bool LetraTemBaseICMS(const QString& letra);

// The POS code as AtribuiTributacao looks it up: blanks trimmed, left-padded with "0" to 2.
QString CodigoTributacaoConsulta(const QString& tribut);
// The POS code as item posting passes it to SelecionaTributacao: the number in decimal, with a
// "0" in front of a single digit ("05", "12").
QString CodigoTributacaoItem(int tributaca);

// The POS code column of TAB_TRIBUTACAO for a POS kind: COD_TRIBUTACAO_PDV for SQL Server (2),
// COD_TRIB_ZANTHUS for every other kind.
QString ColunaCodigoPdv(sql::DbKind posDbKind);

// Statement texts. The POS code is always the parameter :COD_TRIBUTACAO_PDV.
QStringList TextoConsTrib(sql::DbKind posDbKind);
// With `exigeBcMr` the rows without COD_BC_MR are left out (the first of the two queries).
QStringList TextoSelecionaTributacao(sql::DbKind posDbKind, bool exigeBcMr);

// The letter, rate and ICMS base of the current item of CliItens for its POS tax code. The
// out values keep what they held when the lookup fails (the failure is recorded).
void AtribuiTributacao(pass::PassContext& ctx, const QString& Tribut, double& ValICMS, double& ValBCICMS,
                       QString& DesSitTrib);

// Selects the ERP tax rows of a POS code into CDSTributacao (cursor on the first row) and
// returns how many there are; 0 when none or on failure (recorded, and *falhou set when
// asked, for callers that must tell an unknown code from an unreadable table). Rows with a
// summary-map column are preferred; when the code has none, every row of the code is taken.
int SelecionaTributacao(pass::PassContext& ctx, const QString& pCOD_TRIBUTACAO_PDV,
                        sql::RecordSet& CDSTributacao, bool* falhou = nullptr);

}  // namespace pulso::posting
