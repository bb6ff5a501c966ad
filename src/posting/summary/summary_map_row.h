#pragma once

#include <QDate>
#include <QString>
#include <array>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// One summary map (TAB_MR) as SQLIBInsMR writes it.
struct LinhaMapa {
  int NUM_CRO = 0;
  int COD_LOJA = 0;
  QDate DTA_LANCAMENTO;
  int NUM_PDV = 0;
  int NUM_REDUCAO_Z = 0;
  int COD_MR = 0;
  int NUM_CUP_INICIAL = 0;
  int NUM_CUP_FINAL = 0;
  // Written as fixed-point values of four decimals.
  double VAL_GT_INICIAL = 0.0;
  double VAL_GT_FINAL = 0.0;
  double VAL_VENDA_BRUTA = 0.0;
  double VAL_DESCONTOS = 0.0;
  double VAL_CANCELAMTO = 0.0;
  double VAL_SUBSTITUICAO = 0.0;
  double VAL_ISENTO = 0.0;
  double VAL_NAO_TRIBUT = 0.0;
  std::array<double, 10> VAL_BC_ICMS{};
  double VAL_IMPOSTO = 0.0;
};

// What became of a map: written (or nothing to write), refused because the store keeps no
// fiscal control, or not written for a failure that was recorded (the closing waits).
enum class ResultadoMapa { Gravado, SemControleFiscal, Falhou };

// Inserts the map under the write discipline. A failure is rolled back and passed on.
void GravaMapa(pass::PassContext& ctx, const LinhaMapa& mapa);
// Is the map of this store, day and register already in the ERP? Failures are passed on.
bool ExisteMapa(pass::PassContext& ctx, int pLoja, const QDate& pDia, int pPdv);
// The ERP's refusal of a map for a store without fiscal control.
bool RecusaSemControleFiscal(const QString& mensagem);

// The tax of a taxable base at an ICMS rate (percent): the rate rounded to 3 places, over 100,
// times the base; then rounded to 2 places, or, for a register that truncates, rounded to 4
// and cut to 2.
double ImpostoDoSlot(double aliquota, double base, bool trunca);

// The map column (COD_BC_MR) of an ICMS rate; -1 when none. A failure is recorded, gives -1
// and, when asked, sets *falhou.
int BuscaCodBCMR(pass::PassContext& ctx, double ValICMS, bool* falhou = nullptr);
// TIPO_DECIMAL of the register: 0 rounds tax amounts, anything else truncates them. A
// failure is recorded, gives 0 and, when asked, sets *falhou.
int VerificaPdvTruncaArredonda(pass::PassContext& ctx, int pCOD_PDV, int pCOD_LOJA, bool* falhou = nullptr);

}  // namespace pulso::posting
