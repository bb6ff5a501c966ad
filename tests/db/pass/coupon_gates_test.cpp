// The coupon gates against a real ERP database, asked directly and met by coupons in a pass:
// the day opening, the PDV registration and the stock and financial closings.
#include "pass/coupon_gates.h"

#include <gtest/gtest.h>

#include "common/dates.h"
#include "db/pass_fixture.h"

namespace pulso::test {
namespace {

class CouponGatesTest : public PassFixture {
 protected:
  pass::PassContext& ctx() { return service.saleRoad.ctx; }
  // A store date column as stored: the text scrambled, or NULL.
  void gravaTextoLoja(const QString& coluna, const QVariant& texto) {
    // A null QVariant stays SQL NULL instead of being scrambled, so cases can reach the
    // missing-value path; any other text, readable or not, is scrambled with the context's
    // dateKey, the key the gates must unscramble with.
    const QVariant valor =
        texto.isNull() ? QVariant() : QVariant(db::ScrambleText(texto.toString(), ctx().dateKey));
    // A column name can't be a bound parameter, so it goes in through arg(); the value and the
    // store are bound, and only the row of kLoja changes.
    dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET %1 = ? WHERE COD_LOJA = ?").arg(coluna), {valor, kLoja});
  }
  // Moments are formatted the way the gates quote them in warnings and alerts, so expectations can
  // compare whole strings.
  static QString dataHora(const QDateTime& momento) { return common::formatShortDateTime(momento); }
};

// The cases share one TAB_LOJA row, and each overwrites DTA_ABRE_DIA before the check. The opening
// counts as done when it falls today or later: 06:00 today and tomorrow pass, while yesterday
// 23:59 and a week ago do not. Unreadable and null values return true and add one error
// occurrence.
TEST_F(CouponGatesTest, DayOpeningIsDoneWhenTheLastOpeningIsToday) {
  struct Case {
    const char* nome;
    QVariant texto;
    bool feito;
    bool erro;
  };
  const QDate hoje = QDate::currentDate();
  const Case cases[] = {
      {"hoje cedo", dataHora(QDateTime(hoje, QTime(6, 0))), true, false},
      {"ontem 23:59", dataHora(QDateTime(hoje.addDays(-1), QTime(23, 59))), false, false},
      {"há uma semana", dataHora(QDateTime(hoje.addDays(-7), QTime(8, 0))), false, false},
      {"amanhã", dataHora(QDateTime(hoje.addDays(1), QTime(6, 0))), true, false},
      // A failure is recorded and never blocks by itself.
      {"ilegível", QStringLiteral("sem data"), true, true},
      {"nula", QVariant(), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    gravaTextoLoja(QStringLiteral("DTA_ABRE_DIA"), c.texto);
    // Occurrences pile up over the cases, so only the difference from this snapshot belongs to the
    // current case.
    const int errosAntes = ocorrencias(QStringLiteral("ValidaIniciodeDia")).size();
    EXPECT_EQ(service.saleRoad.dayOpening.ValidaIniciodeDia(), c.feito);
    const auto erros = ocorrencias(QStringLiteral("ValidaIniciodeDia"));
    // ASSERT stops the case on a wrong count before erros.last() is read.
    ASSERT_EQ(erros.size() - errosAntes, c.erro ? 1 : 0);
    if (c.erro) {
      // An unreadable or null opening is recorded with tipo 2 and a generic text naming the
      // function, yet the verdict stays true.
      EXPECT_EQ(erros.last().tipo, 2);
      EXPECT_EQ(erros.last().texto, QStringLiteral("Erro na function ValidaIniciodeDia"));
    } else {
      // What the pass quotes in its warning: the last opening as stored, unscrambled.
      EXPECT_EQ(service.saleRoad.dayOpening.ultimoInicioDia(), c.texto.toString());
    }
  }
}

// The stock closing blocks launches strictly earlier than the stored closing moment. With the
// closing at 18:00 of day 10, midnight and 17:59 block, while 18:00 itself and day 11 do not. A
// missing, empty or unreadable closing never blocks and, unlike the day opening, records no error,
// as the final errosPulso check shows.
TEST_F(CouponGatesTest, StockClosingBlocksMovementUpToItsDateAndTime) {
  // Day 10 of last month always exists and always lies in the past, whatever today is.
  const QDate dia10(QDate::currentDate().addMonths(-1).year(), QDate::currentDate().addMonths(-1).month(),
                    10);
  const QString fechamento = dataHora(QDateTime(dia10, QTime(18, 0)));
  struct Case {
    const char* nome;
    QVariant texto;
    QDateTime lancamento;
    bool bloqueia;
  };
  const Case cases[] = {
      {"dia 10 à meia-noite", fechamento, QDateTime(dia10, QTime(0, 0)), true},
      {"dia 10 às 17:59", fechamento, QDateTime(dia10, QTime(17, 59)), true},
      {"dia 10 às 18:00", fechamento, QDateTime(dia10, QTime(18, 0)), false},
      {"dia 11", fechamento, QDateTime(dia10.addDays(1), QTime(0, 0)), false},
      {"sem fechamento", QVariant(), QDateTime(dia10, QTime(0, 0)), false},
      {"fechamento vazio", QString(), QDateTime(dia10, QTime(0, 0)), false},
      {"fechamento ilegível", QStringLiteral("sem data"), QDateTime(dia10, QTime(0, 0)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    gravaTextoLoja(QStringLiteral("DTA_FECH_EST"), c.texto);
    ui.boxes.clear();
    EXPECT_EQ(pass::BloqueiaFech(ctx(), 0, kLoja, c.lancamento), c.bloqueia);
    if (c.bloqueia) {
      ASSERT_EQ(ui.boxes.size(), 1);
      EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Alerta"));
      // The alert quotes the closing as stored and only the launch's date, without its time,
      // separated by a carriage return.
      EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Data Fechamento Estoque: ") + fechamento +
                                      QStringLiteral("\rData Lançamento: ") + common::formatShortDate(dia10));
    } else {
      EXPECT_TRUE(ui.boxes.isEmpty());
    }
  }
  // On failure every occurrence is printed, one per line, to show which case recorded an error.
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// A TIPO_FECHA 2 closing of the store dated 31 January of last year blocks that month and any
// earlier month end, such as the prior December, but not February, whose last day is 28 or 29 by
// isLeapYear. A type 0 row alone, another store's closing, or a month one day past the ERP's empty
// date does not block, though that date precedes January.
TEST_F(CouponGatesTest, FinancialClosingBlocksItsMonthAndEveryEarlierOne) {
  const int ano = QDate::currentDate().year() - 1;
  struct Case {
    const char* nome;
    QList<std::pair<QDate, int>> fechamentos;  // date, TIPO_FECHA
    QDate ultimoDiaMes;
    bool bloqueia;
  };
  const QList<std::pair<QDate, int>> janeiro = {{QDate(ano, 1, 31), 2}};
  const Case cases[] = {
      {"janeiro", janeiro, QDate(ano, 1, 31), true},
      {"dezembro anterior", janeiro, QDate(ano - 1, 12, 31), true},
      {"fevereiro", janeiro, QDate(ano, 2, 28 + (QDate::isLeapYear(ano) ? 1 : 0)), false},
      {"só fechamento de estoque", {{QDate(ano, 1, 31), 0}}, QDate(ano, 1, 31), false},
      {"fechamento de outra loja", {}, QDate(ano, 1, 31), false},
      {"mês vazio do ERP", janeiro, common::kEmptyDate().addDays(1), false},
  };
  // This row is inserted once, before the loop. The per-case DELETE clears only kLoja's rows, so
  // store 2's June closing stays through every case and must never block kLoja, even when kLoja
  // has no closing at all.
  dbs.erp(
      QStringLiteral("INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) VALUES (2, ?, 2)"),
      {QDate(ano, 6, 30)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    dbs.erp(QStringLiteral("DELETE FROM TAB_FECHAMENTO WHERE COD_LOJA = ?"), {kLoja});
    for (const auto& [data, tipo] : c.fechamentos) {
      dbs.erp(QStringLiteral(
                  "INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) VALUES (?, ?, ?)"),
              {kLoja, data, tipo});
    }
    EXPECT_EQ(pass::BloqueiaFechMensal(ctx(), 2, kLoja, c.ultimoDiaMes), c.bloqueia);
  }
  // The financial gate decides silently: no alert box appears in any case.
  EXPECT_TRUE(ui.boxes.isEmpty());
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// A store/PDV pair missing from the register is warned about only the first time in the service's
// run. The fixture's registered PDV returns true silently. PDV 9 of kLoja warns once and then
// stays silent. The same PDV number in store 2 is a new pair and warns once more.
TEST_F(CouponGatesTest, AnUnregisteredPdvIsWarnedOncePerRunOfTheService) {
  struct Case {
    int loja;
    int pdv;
    bool cadastrado;
    int avisosNovos;
  };
  const Case cases[] = {
      {kLoja, kPdv, true, 0}, {kLoja, 9, false, 1}, {kLoja, 9, false, 0},
      {2, 9, false, 1},       {kLoja, 9, false, 0},
  };
  const QDate data = QDate::currentDate().addDays(-2);
  for (const Case& c : cases) {
    SCOPED_TRACE((QString::number(c.loja) + u'/' + QString::number(c.pdv)).toStdString());
    const int antes = ocorrencias(QStringLiteral("Validação Cadastro de PDV")).size();
    EXPECT_EQ(pass::validaCadastroPDV(ctx(), data, c.loja, c.pdv), c.cadastrado);
    const auto avisos = ocorrencias(QStringLiteral("Validação Cadastro de PDV"));
    ASSERT_EQ(avisos.size() - antes, c.avisosNovos);
    if (c.avisosNovos > 0) {
      const Ocorrencia& a = avisos.last();
      EXPECT_EQ(a.tipo, 1);
      EXPECT_EQ(a.loja, c.loja);
      EXPECT_EQ(a.pdv, c.pdv);
      // cupom is 0 because the warning concerns the register, not a coupon; dataCupom still
      // carries the date passed in.
      EXPECT_EQ(a.cupom, 0);
      EXPECT_EQ(a.dataCupom, data);
      EXPECT_EQ(a.texto, QStringLiteral("PDV 9 não cadastrado na loja ") + QString::number(c.loja));
      EXPECT_EQ(a.mensagem,
                QStringLiteral("O movimento deste PDV não será processado até que seja cadastrado."));
    }
  }
  // Each warned pair is listed once, in warning order, as a three-digit store followed by a
  // three-digit PDV: 1/9 gives "001009" and 2/9 gives "002009".
  EXPECT_EQ(service.vListaPDVSemCadastro, (QStringList{QStringLiteral("001009"), QStringLiteral("002009")}));
}

TEST_F(CouponGatesTest, LastInventoryDate) {
  // With no inventory rows, the date returned is the ERP's empty date.
  EXPECT_EQ(pass::DataUltimaInventario(ctx(), kLoja).date(), common::kEmptyDate());
  dbs.erp(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (?, ?)"),
          {kLoja, QDate(2023, 3, 1)});
  dbs.erp(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (?, ?)"),
          {kLoja, QDate(2024, 2, 1)});
  // Store 2's later inventory must not leak into kLoja's answer, which is the later of kLoja's two
  // dates.
  dbs.erp(QStringLiteral("INSERT INTO TAB_INVENTARIO (COD_LOJA, DTA_INVENTARIO) VALUES (2, ?)"),
          {QDate(2025, 1, 1)});
  EXPECT_EQ(pass::DataUltimaInventario(ctx(), kLoja).date(), QDate(2024, 2, 1));
}

// ------------------------------------------------------------------ the gates in a pass

// The day opening is missing for several days: coupons dated after the last opening stay
// unread and come back in every pass, with one warning per coupon date per pass; a coupon of
// the opening's own date goes through. Once the day is opened, they are posted.
TEST_F(CouponGatesTest, InAPassTheMissingDayOpeningLeavesLaterCouponsUnread) {
  // The last opening was three days ago. Coupon 1 falls on that date, coupons 2 and 3 on a later
  // date and coupon 4 on another, which gives two blocked coupon dates.
  const QDateTime abertura(QDate::currentDate().addDays(-3), QTime(6, 0));
  abreDia(abertura);
  cupom(1, dia(3));
  item(1, dia(3), 1, 1.0);
  cupom(2, dia(2));
  item(2, dia(2), 1, 1.0);
  cupom(3, dia(2));
  cupom(4, dia(1));
  const QString texto =
      QStringLiteral(
          "Registro Bloqueado. Inicio de dia não realizado na data do movimento. Data do último início de "
          "dia: ") +
      dataHora(abertura);

  // Two passes show that blocked coupons are read again in every pass and that their warnings
  // repeat: two after the first pass, four after the second.
  for (int passagem = 1; passagem <= 2; ++passagem) {
    SCOPED_TRACE(passagem);
    passa();
    EXPECT_EQ(lv(1), 1);
    EXPECT_EQ(itensNoErp(1), 1);
    // A blocked coupon stays unread and leaves no sequence record, so the next pass meets it
    // again.
    for (int n : {2, 3, 4}) {
      EXPECT_EQ(lv(n), 0) << n;
      EXPECT_EQ(registrosSeqCupom(n), 0) << n;
    }
    EXPECT_EQ(itensNoErp(2), 0);
    const auto avisos = ocorrencias(QStringLiteral("Início de dia"));
    ASSERT_EQ(avisos.size(), 2 * passagem);
    // The last two warnings belong to this pass, one per blocked date, earlier date first: dia(2),
    // then dia(1). Store, PDV and coupon are 0 because each warning concerns a date, not a coupon.
    for (int i = 0; i < 2; ++i) {
      const Ocorrencia& a = avisos[avisos.size() - 2 + i];
      EXPECT_EQ(a.tipo, 1);
      EXPECT_EQ(a.loja, 0);
      EXPECT_EQ(a.pdv, 0);
      EXPECT_EQ(a.cupom, 0);
      EXPECT_EQ(a.dataCupom, dia(2 - i).date());
      EXPECT_EQ(a.texto, texto);
    }
  }

  // An opening today lifts the gate: the third pass posts coupons 2 to 4 and adds no warning, so
  // the count stays at four.
  abreDia(QDateTime(QDate::currentDate(), QTime(6, 0)));
  passa();
  for (int n : {2, 3, 4}) EXPECT_EQ(lv(n), 1) << n;
  EXPECT_EQ(itensNoErp(2), 1);
  EXPECT_EQ(ocorrencias(QStringLiteral("Início de dia")).size(), 4);
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// Every coupon of an unregistered PDV is marked read without being posted; the PDV is warned
// about once in the run, however many coupons and passes bring it.
TEST_F(CouponGatesTest, InAPassCouponsOfAnUnregisteredPdvAreMarkedReadUnposted) {
  const QDateTime hoje = dia(0);
  // Three coupons of the unregistered PDV 9, each with an item, plus coupon 14 of the fixture's
  // PDV as a control.
  for (int n : {11, 12, 13}) {
    cupom(n, hoje, kVenda, 9);
    item(n, hoje, 1, 1.0, 9);
  }
  cupom(14, hoje);
  item(14, hoje, 1, 1.0);
  passa();
  // Coupon 15 arrives between the passes, so the second pass meets PDV 9 again after the service
  // has already warned about it; the warning count stays at one.
  cupom(15, hoje, kVenda, 9);
  passa();

  for (int n : {11, 12, 13}) {
    EXPECT_EQ(lv(n, 9), 1) << n;
    EXPECT_EQ(itensNoErp(n), 0) << n;
    EXPECT_EQ(registrosSeqCupom(n), 0) << n;
  }
  EXPECT_EQ(lv(15, 9), 1);
  EXPECT_EQ(lv(14), 1);
  EXPECT_EQ(itensNoErp(14), 1);
  const auto avisos = ocorrencias(QStringLiteral("Validação Cadastro de PDV"));
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_EQ(avisos[0].texto, QStringLiteral("PDV 9 não cadastrado na loja 1"));
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

// A coupon inside a closed stock or financial period is marked read without being posted and
// a warning names it; one just after the period is posted.
TEST_F(CouponGatesTest, InAPassClosedPeriodsMarkTheirCouponsReadUnposted) {
  const QDate dia10(QDate::currentDate().addMonths(-1).year(), QDate::currentDate().addMonths(-1).month(),
                    10);
  const int ano = QDate::currentDate().year() - 1;
  struct Case {
    const char* nome;
    // Each case closes its period before making its coupons and reopens it at the end, so the next
    // case meets no leftover closing.
    std::function<void()> fecha;
    std::function<void()> reabre;
    QDateTime bloqueado;
    QDateTime liberado;
    QString titulo;
    QString texto;
    // The number of alert boxes each gate shows: one for the stock alert and none for the
    // financial gate, as in the direct tests above.
    int caixas;
  };
  const QList<Case> cases = {
      {"estoque", [&] { gravaDataLoja(QStringLiteral("DTA_FECH_EST"), QDateTime(dia10, QTime(18, 0))); },
       [&] { dbs.erp(QStringLiteral("UPDATE TAB_LOJA SET DTA_FECH_EST = NULL")); },
       QDateTime(dia10, QTime(0, 0)), QDateTime(dia10.addDays(1), QTime(0, 0)),
       QStringLiteral("Fechamento de estoque."),
       QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento de Estoque."), 1},
      {"financeiro",
       [&] {
         // January of last year is closed for kLoja. The coupons below fall on 15 January, inside
         // the closed month, and on 1 February, the first day after it.
         dbs.erp(QStringLiteral(
                     "INSERT INTO TAB_FECHAMENTO (COD_LOJA, DTA_FECHAMENTO, TIPO_FECHA) VALUES (?, ?, 2)"),
                 {kLoja, QDate(ano, 1, 31)});
       },
       [&] { dbs.erp(QStringLiteral("DELETE FROM TAB_FECHAMENTO")); },
       QDateTime(QDate(ano, 1, 15), QTime(0, 0)), QDateTime(QDate(ano, 2, 1), QTime(0, 0)),
       QStringLiteral("Fechamento financeiro."),
       QStringLiteral("Registro Bloqueado. Data da venda anterior ao último Fechamento Financeiro."), 0},
  };
  // Coupon numbers start after 30 and take two per case (31 and 32, then 33 and 34), so no case
  // reuses another's coupon.
  int numero = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    const int bloqueado = ++numero;
    const int liberado = ++numero;
    c.fecha();
    cupom(bloqueado, c.bloqueado);
    item(bloqueado, c.bloqueado, 1, 1.0);
    cupom(liberado, c.liberado);
    item(liberado, c.liberado, 1, 1.0);
    ui.boxes.clear();

    passa();

    EXPECT_EQ(lv(bloqueado), 1);
    EXPECT_EQ(itensNoErp(bloqueado), 0);
    EXPECT_EQ(registrosSeqCupom(bloqueado), 0);
    EXPECT_EQ(lv(liberado), 1);
    EXPECT_EQ(itensNoErp(liberado), 1);
    EXPECT_EQ(registrosSeqCupom(liberado), 1);
    // Each gate's warning has its own title and names the store, the PDV, the blocked coupon and
    // its date.
    const auto avisos = ocorrencias(c.titulo);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0].tipo, 1);
    EXPECT_EQ(avisos[0].loja, kLoja);
    EXPECT_EQ(avisos[0].pdv, kPdv);
    EXPECT_EQ(avisos[0].cupom, bloqueado);
    EXPECT_EQ(avisos[0].dataCupom, c.bloqueado.date());
    EXPECT_EQ(avisos[0].texto, c.texto);
    EXPECT_EQ(ui.boxes.size(), c.caixas);
    c.reabre();
  }
  EXPECT_EQ(errosPulso(), 0) << todasOcorrencias().join(u'\n').toStdString();
}

}  // namespace
}  // namespace pulso::test
