#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// Zanthus version from which coupons carry their SAT/NFC-e document data.
constexpr int kVersaoZanthusDocumentos = 111390;

// The insert into TAB_SEQ_CUPOM: the extended form carries the document number, serial,
// key and PIS/COFINS values.
QStringList TextoInsereSeqCupom(bool extendido);
// The serial number inside an access key: from character 23 on, `tamanho` characters; empty
// when the key is too short to give any.
QString NumSerieDaChave(const QString& chave, int tamanho);
// A POS amount text ("0.65", "0,65", "0,00") as a number: dots read as the decimal comma.
double ValorDoTexto(const QString& texto);

// Whether the current coupon of CliCupom is in the register and not cancelled. A failing read
// is recorded and thrown: the coupon is never taken for posted on a guess.
bool existeTabSeqCupom(pass::PassContext& ctx);

// Whether the coupon went through the pass (it has its register row, not cancelled): what it
// posted is in the ERP, and posting it later can no longer bring it back over what a later
// coupon (an exchange, a cancellation) changed of it. Throws on a failing read.
bool CupomRegistrado(pass::PassContext& ctx, int loja, int pdv, int cupom, const QDate& dia);

// Adds a coupon to the register. A coupon already registered is refused by the ERP and that
// refusal is not recorded; any other failure is.
void InsereTabSeqCupom(pass::PassContext& ctx, int pCodLoja, int pPdv, int pCupom, int pNumCfe,
                       const QDateTime& pDtaVenda, const QString& pFlgCancelado, const QString& pNumVersao,
                       const QString& pNumSerieSat, const QString& pNumChaveCfe, const QString& pValPis,
                       const QString& pValCofins);

// True when the register has no SAT device (also for a register missing from TAB_PDV, and on
// failure).
bool VerificaSAT(pass::PassContext& ctx, int pCOD_PDV, int pCOD_LOJA);

// The serial number of the register's SAT device; empty when none or on failure.
QString RetornaNumFabSat(pass::PassContext& ctx, int pPdv, int pLoja);

// Reports (kind 4) every tender sequence number the POS repeated within the coupon, in
// ZAN_M02 and in the non-fiscal lines of ZAN_M04. Reports only.
void PR_ValidaSequencialFinanceiro(pass::PassContext& ctx, const QDate& pData, int pLoja, int pPdv,
                                   int pCupom);

}  // namespace pulso::posting
