// The ERP customer behind a register's buyer identification, and the automatic registration
// of an unknown cheque customer with its receivable.
#include "posting/finance/customers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariantMap>

#include "db/erp_data_module.h"
#include "db/pos_data_module.h"
#include "db/service_fixture.h"
#include "log/recorder.h"
#include "road/pass_assembly.h"

namespace pulso::test {
namespace {

using posting::Clientes;
using posting::LinhaCadastro;

// Fixture giving the store a city and state, connecting both databases and opening the store's
// customer data before a Clientes is built over the ERP module and its recorder.
class Customers : public ServiceFixture {
 protected:
  // Register, coupon and entity codes shared by the seeded rows and by the expected values of the
  // receivable.
  static constexpr int kPdv = 2;
  static constexpr int kCupom = 4711;
  static constexpr int kEntidade = 20;
  // The sale day, used as DATAPROC of the tender line and as the expected issue, entry and
  // occurrence dates.
  static QDate dia() { return {2024, 3, 14}; }

  void SetUp() override {
    ServiceFixture::SetUp();
    // Stops here when the base setup failed, since every later step needs its connections.
    if (HasFatalFailure()) return;
    // The city and state set here are what an automatically registered customer is expected to
    // receive.
    erp->execute(
        QStringLiteral("UPDATE TAB_LOJA SET COD_CIDADE = 3550308, DES_SIGLA = 'SP' WHERE COD_LOJA = ?"),
        {kStore});
    ASSERT_TRUE(service->erp.ConectaBD(0)) << service->erp.vErro.toStdString();
    // Recording an error tests both connections.
    ASSERT_TRUE(service->pos.ConectaBD()) << service->pos.vErroFrente.toStdString();
    // Opens the store's customer data before Clientes is built, which these tests then rely on.
    service->erp.AbreCliLoja();
    // Built after the connections are open; TearDown resets it before the base teardown so it
    // never outlives the service it refers to.
    clientes = std::make_unique<Clientes>(service->erp, service->recorder);
  }

  void TearDown() override {
    clientes.reset();
    ServiceFixture::TearDown();
  }

  // The code flag defaults to "N"; the tests show a customer is then found by code only when its
  // flag is "S".
  void cliente(int codigo, const QString& nome, const QString& cgc,
               const QString& enviaCodigo = QStringLiteral("N")) {
    erp->execute(
        QStringLiteral("INSERT INTO TAB_CLIENTE (COD_CLIENTE, DES_CLIENTE, NUM_CGC, FLG_ENVIA_CODIGO) "
                       "VALUES (?, ?, ?, ?)"),
        {codigo, nome, cgc, enviaCodigo});
  }

  // Names partner 900 as the company parameter, inserts that customer and opens it as the cash
  // customer that empty identifications fall back to.
  void clienteAVista() {
    erp->execute(QStringLiteral("INSERT INTO TAB_PARAMETRO_EMPRESA (COD_PARCEIRO) VALUES (900)"), {});
    cliente(900, QStringLiteral("CONSUMIDOR A VISTA"), QStringLiteral("00000000191"), QStringLiteral("S"));
    service->erp.AbreCliCliAvista(service->erp.RetornaCliAVista());
  }

  // A cheque entity of the store, key 04: condition 30 days, its bank account.
  void entidadeCheque() {
    // Entity 20 of type 2 with category 3 and subcategory 4, which come back as COD_CATEGORIA and
    // COD_SUBCATEGORIA of the receivable.
    erp->execute(
        QStringLiteral("INSERT INTO TAB_ENTIDADE (COD_ENTIDADE, DES_ENTIDADE, NUM_TIPO, COD_CATEGORIA, "
                       "COD_SUBCATEGORIA) VALUES (?, 'CHEQUE', 2, 3, 4)"),
        {kEntidade});
    // Binds the entity to key '04' of the store with condition 30, condition code 2, base day 0
    // and bank 341 with its account, all expected again in TAB_FLUXO.
    erp->execute(
        QStringLiteral("INSERT INTO TAB_ENTIDADE_LOJA (COD_ENTIDADE, COD_LOJA, DES_TECLA, NUM_CONDICAO, "
                       "COD_CONDICAO, NUM_DIA_BASE, COD_BANCO, DES_CC) VALUES (?, ?, '04', 30, 2, 0, 341, "
                       "'1234-5')"),
        {kEntidade, kStore});
    // Banks 237 and 341 exist; the cases that expect bank 999 use a bank absent from this table.
    erp->execute(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (237, 'BRADESCO')"), {});
    erp->execute(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (341, 'ITAU')"), {});
  }

  // CliEntidade as the pass opens it for the tender key.
  sql::RecordSet& abreEntidade() {
    // SetSQL prepares the pass's statements; the entity query is closed before its parameters
    // change so that open runs with the new key and store.
    pass::PosQuerySet& consultas = service->saleRoad.queries;
    consultas.SetSQL();
    consultas.QryEntidade.close();
    consultas.QryEntidade.setParam(QStringLiteral("DES_TECLA"), QStringLiteral("04"));
    consultas.QryEntidade.setParam(QStringLiteral("COD_LOJA"), kStore);
    consultas.QryEntidade.open();
    return consultas.QryEntidade.records();
  }

  // UPDATE OR INSERT matching field and store lets a test set a store's counter whether or not its
  // row already exists.
  void contador(int loja, int valor) {
    erp->execute(
        QStringLiteral("UPDATE OR INSERT INTO TAB_PROXIMO_CODIGO (CAMPO, COD_LOJA, PROXIMO_VALOR) VALUES "
                       "('CLI_CPREF_LNEGRA', ?, ?) MATCHING (CAMPO, COD_LOJA)"),
        {loja, valor});
  }

  // A cheque tender line of CliSelFinc, with some columns changed and some left out.
  static sql::RecordSet linhaCheque(const QVariantMap& mudancas = {}, const QStringList& sem = {}) {
    // Base cheque line: received 1250 with 15.5 change against VAL_RECEB_FIN 1234.5, typed at 905,
    // with an unknown document as the customer.
    QVariantMap v{
        {QStringLiteral("DATAPROC"), QDateTime(dia(), QTime(0, 0))},
        {QStringLiteral("COD_LOJA"), kStore},
        {QStringLiteral("NUM_PDV"), kPdv},
        {QStringLiteral("NUM_CUPOM"), kCupom},
        {QStringLiteral("COD_FINALIZADORA"), 4},
        {QStringLiteral("VAL_RECEB_FIN"), 1234.5},
        {QStringLiteral("VAL_RECEBIDO"), 1250.0},
        {QStringLiteral("VAL_TROCO"), 15.5},
        {QStringLiteral("COD_CLIENTE"), QStringLiteral("52998224725")},
        {QStringLiteral("HORA_MOV"), 905},
        {QStringLiteral("NUM_CPFCGC_CHEQ"), QStringLiteral("52998224725")},
        {QStringLiteral("NUM_BANCO"), 0},
        {QStringLiteral("NUM_CHEQUE"), QStringLiteral("123456")},
        {QStringLiteral("NUM_CMC7"), QStringLiteral("<23700010<0180012345>675000123456:")},
        {QStringLiteral("DATADEP"), QVariant()},
        {QStringLiteral("NUM_BANCO_TEF"), QVariant()},
        {QStringLiteral("NUM_CHEQUE_TEF"), QVariant()},
        {QStringLiteral("NUM_FUNCAO"), 1110},
        {QStringLiteral("COD_OPERADOR"), 31},
        {QStringLiteral("COD_SUPERVISOR"), 32},
        {QStringLiteral("SEQUENCIAL"), 2},
        {QStringLiteral("NOME"), QStringLiteral("FULANO DE TAL")},
        {QStringLiteral("NUMCGC"), QStringLiteral("52998224725")},
    };
    // Changes are applied before removals, so a column named in both lists is left out.
    for (auto it = mudancas.begin(); it != mudancas.end(); ++it) v[it.key()] = it.value();
    for (const QString& coluna : sem) v.remove(coluna);
    // QVariantMap iterates its keys in sorted order, so columns come out alphabetical; the tests
    // read them only by name.
    QStringList colunas;
    QVariantList valores;
    for (auto it = v.begin(); it != v.end(); ++it) {
      colunas << it.key();
      valores << it.value();
    }
    // Yields a record set of exactly one row, the current line the registration reads.
    return sql::RecordSet(colunas, {valores});
  }

  // Opens the entity for key 04 first, so the registration finds its entity; the step label passed
  // here is the prefix that occurrence texts start with.
  void cadastra(sql::RecordSet& linha, bool recebimento = false) {
    sql::RecordSet& entidade = abreEntidade();
    const LinhaCadastro dados{linha, entidade, kStore, QStringLiteral("1 - INCLUINDO FINANCEIRO: ")};
    if (recebimento) {
      posting::CadastroAutomaticoRecebimento(service->erp, service->recorder, dados);
    } else {
      posting::CadastroAutomatico(service->erp, service->recorder, dados);
    }
  }

  // Upper-cases the column names so tests look values up by upper-case name whatever case the
  // driver reports.
  static QList<QVariantMap> mapas(const sql::ResultData& resultado) {
    QList<QVariantMap> linhas;
    for (const QVariantList& row : resultado.rows) {
      QVariantMap linha;
      for (int i = 0; i < resultado.columns.size(); ++i)
        linha.insert(resultado.columns.at(i).toUpper(), row.value(i));
      linhas.append(linha);
    }
    return linhas;
  }

  QList<QVariantMap> fluxo(int parceiro) {
    return mapas(erp->execute(QStringLiteral("SELECT * FROM TAB_FLUXO WHERE COD_PARCEIRO = ?"), {parceiro}));
  }

  QList<QVariantMap> ocorrencias() {
    // Occurrences come back in a fixed order, so tests can index them in the order they expect
    // them.
    return mapas(erp->execute(QStringLiteral("SELECT * FROM TAB_OCORRENCIA_ONLINE ORDER BY RDB$DB_KEY"), {}));
  }

  // Joins title, text and exception of each occurrence into one line, for assertion messages.
  QString resumoOcorrencias() {
    QString texto;
    for (const QVariantMap& o : ocorrencias()) {
      texto += o.value(QStringLiteral("DES_TITULO")).toString() + QStringLiteral(" | ") +
               o.value(QStringLiteral("DES_TEXTO")).toString() + QStringLiteral(" | ") +
               o.value(QStringLiteral("DES_EXCECAO")).toString() + QLatin1Char('\n');
    }
    return texto;
  }

  // Indexes the first row directly, so the store must have a counter row when this is called.
  int contadorDa(int loja) {
    return erpRows(QStringLiteral(
                       "SELECT PROXIMO_VALOR FROM TAB_PROXIMO_CODIGO WHERE CAMPO = 'CLI_CPREF_LNEGRA' AND "
                       "COD_LOJA = ?"),
                   {loja})[0][0]
        .toInt();
  }

  // Created in SetUp and reset in TearDown.
  std::unique_ptr<Clientes> clientes;
};

// --------------------------------------------------------------------------------- lookup

TEST_F(Customers, FlaggedCodeIsFoundByCodeAndTheRecordStaysOnIt) {
  // Flag "S": the code itself is searched.
  cliente(12345, QStringLiteral("POR CODIGO"), QStringLiteral("11111111111"), QStringLiteral("S"));
  // A hit also leaves CliCodCliNortica positioned on the found customer, which the next two checks
  // read.
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("12345")), 12345);
  EXPECT_EQ(clientes->CliCodCliNortica().field(QStringLiteral("DES_CLIENTE")).asString(),
            QStringLiteral("POR CODIGO"));
  EXPECT_EQ(clientes->CliCodCliNortica().field(QStringLiteral("NUM_CGC")).asString(),
            QStringLiteral("11111111111"));
}

TEST_F(Customers, UnflaggedCodeIsFoundOnlyThroughADocument) {
  cliente(12345, QStringLiteral("SEM FLAG"), QStringLiteral("77777777777"));
  // Ends in 12345, but 12345 passes neither document check: no search by ending.
  cliente(3000, QStringLiteral("TERMINA"), QStringLiteral("99900012345"));
  // A miss leaves CliCodCliNortica empty as well.
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("12345")), 0);
  EXPECT_TRUE(clientes->CliCodCliNortica().isEmpty());

  // A customer whose 11-digit document is 12345 zero-padded is found through the document search.
  cliente(3001, QStringLiteral("CPF"), QStringLiteral("00000012345"));
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("12345")), 3001);
  // Removed so that the 14-digit form of the same number is the only possible match.
  erp->execute(QStringLiteral("DELETE FROM TAB_CLIENTE WHERE COD_CLIENTE = 3001"), {});
  cliente(3002, QStringLiteral("CNPJ"), QStringLiteral("00000000012345"));
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("12345")), 3002);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(Customers, DocumentsInBothFormsAndByTheirEnding) {
  cliente(2001, QStringLiteral("CPF 11"), QStringLiteral("52998224725"));
  cliente(2002, QStringLiteral("CPF EM 14"), QStringLiteral("00039053344705"));
  cliente(2003, QStringLiteral("CNPJ"), QStringLiteral("11222333000181"));
  cliente(2005, QStringLiteral("TERMINA 191"), QStringLiteral("55500000000191"));
  cliente(2006, QStringLiteral("TERMINA 192"), QStringLiteral("55500000000192"));
  cliente(2007, QStringLiteral("TERMINA 1234567"), QStringLiteral("9991234567"));
  cliente(2008, QStringLiteral("ZEROS"), QStringLiteral("00000000000"));
  // Stored with its punctuation, so only identical text can find it.
  cliente(2009, QStringLiteral("COM MASCARA"), QStringLiteral("529.982.247-25"));
  struct Caso {
    const char* identificacao;
    int codigo;
  } casos[] = {
      {"52998224725", 2001},
      {"39053344705", 2002},  // an 11-digit CPF stored with 14 digits: the second search
      {"11222333000181", 2003},
      {"191", 2005},      // a short number that passes the CPF check: by its ending
      {"192", 0},         // one that does not: no search by ending
      {"1234567", 2007},  // seven digits or more: always by ending
      {"0", 0},           // not searched, whatever all-zero document exists
      {"000", 0},
      {"9999999999", 0},    // a code beyond the column's range is simply not found
      {"ABCDEFGHIJKL", 0},  // no number, no search by ending
      // What the register typed is a document, never a pattern.
      {"529.982.247-25", 2009},
      {"%%%%%%%%%%%", 0},
      {"5299822472_", 0},
      {"%2998224725", 0},
      {"1122233300018_", 0},
      {"5299822472[", 0},
      {"[0-9]2998224725", 0},
  };
  // Each identification is searched on its own against the same eight customers.
  for (const Caso& c : casos) {
    EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QString::fromLatin1(c.identificacao)), c.codigo)
        << c.identificacao;
  }
  // None of these texts, not even the non-numeric ones, may record a failure.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(Customers, IdentificationIsBoundNotPastedIntoTheStatement) {
  cliente(2001, QStringLiteral("CPF 11"), QStringLiteral("52998224725"));
  // The quotes reach the search as a value: nothing matches and the table still holds its single
  // row.
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("1' OR '1'='1")), 0);
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE"))[0][0].toInt(), 1);
}

TEST_F(Customers, EmptyIdentificationIsTheCashCustomer) {
  clienteAVista();
  // An empty identification returns the cash customer's code 900 and positions the record on it.
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QString()), 900);
  EXPECT_EQ(clientes->CliCodCliNortica().field(QStringLiteral("DES_CLIENTE")).asString(),
            QStringLiteral("CONSUMIDOR A VISTA"));
}

TEST_F(Customers, ACandidateCodeThatIsNoNumberIsRecorded) {
  // Taken one second early so a timestamp stored at coarser precision still counts as written
  // during the test.
  const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
  // "12A" is a candidate code that fails the integer conversion: the search returns 0 and records
  // the conversion error.
  EXPECT_EQ(clientes->BuscaCodCliNorticaNOVO(QStringLiteral("12A")), 0);
  const auto linhas = ocorrencias();
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  const QVariantMap& o = linhas[0];
  // The occurrence is not tied to any store, register or coupon: all three are 0.
  EXPECT_EQ(o[QStringLiteral("COD_LOJA")].toInt(), 0);
  EXPECT_EQ(o[QStringLiteral("NUM_PDV")].toInt(), 0);
  EXPECT_EQ(o[QStringLiteral("NUM_CUPOM_FISCAL")].toInt(), 0);
  EXPECT_GE(o[QStringLiteral("DTA_OCORRENCIA")].toDateTime(), antes);
  EXPECT_EQ(o[QStringLiteral("DES_TITULO")].toString(), QStringLiteral("BuscaCodCliNorticaNOVO"));
  EXPECT_EQ(o[QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na function BuscaCodCliNorticaNOVO"));
  EXPECT_EQ(o[QStringLiteral("DES_EXCECAO")].toString(),
            QStringLiteral("Erro: '12A' is not a valid integer value"));
  EXPECT_EQ(o[QStringLiteral("NUM_TIPO")].toInt(), 2);
}

TEST_F(Customers, ReceiptLinesGetTheirCustomerOrTheCashCustomer) {
  clienteAVista();
  cliente(2001, QStringLiteral("CPF 11"), QStringLiteral("52998224725"));
  // Three receipt lines: "0", a known document and an unknown one.
  sql::RecordSet linhas(
      {QStringLiteral("COD_CLIENTE")},
      {{QStringLiteral("0")}, {QStringLiteral("52998224725")}, {QStringLiteral("11111111111")}});
  // The calculation works on the current row, so the cursor is moved to each line before the call.
  linhas.first();
  clientes->CalculaClienteRecebimento(linhas);
  // A "0" customer becomes the cash customer, with its name and document.
  EXPECT_EQ(linhas.field(QStringLiteral("CODCLI_NORTICA")).asInteger(), 900);
  EXPECT_EQ(linhas.field(QStringLiteral("NOME")).asString(), QStringLiteral("CONSUMIDOR A VISTA"));
  EXPECT_EQ(linhas.field(QStringLiteral("NUMCGC")).asString(), QStringLiteral("00000000191"));
  linhas.next();
  clientes->CalculaClienteRecebimento(linhas);
  EXPECT_EQ(linhas.field(QStringLiteral("CODCLI_NORTICA")).asInteger(), 2001);
  EXPECT_EQ(linhas.field(QStringLiteral("NOME")).asString(), QStringLiteral("CPF 11"));
  EXPECT_EQ(linhas.field(QStringLiteral("NUMCGC")).asString(), QStringLiteral("52998224725"));
  linhas.next();
  clientes->CalculaClienteRecebimento(linhas);
  // An unknown document yields code 0 and an empty name, not the cash customer.
  EXPECT_EQ(linhas.field(QStringLiteral("CODCLI_NORTICA")).asInteger(), 0);
  EXPECT_EQ(linhas.field(QStringLiteral("NOME")).asString(), QString());
}

// ----------------------------------------------------------------- automatic registration

TEST_F(Customers, UnknownChequeCustomerIsRegisteredLinkedCountedAndPosted) {
  entidadeCheque();
  // Counter 57 for the store: the new customer gets code 57 and the counter moves to 58.
  contador(kStore, 57);
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  // The whole registration must run without recording a failure.
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();

  const auto novos =
      mapas(erp->execute(QStringLiteral("SELECT * FROM TAB_CLIENTE WHERE COD_CLIENTE = 57"), {}));
  ASSERT_EQ(novos.size(), 1);
  const QVariantMap& c = novos[0];
  EXPECT_EQ(c[QStringLiteral("DES_CLIENTE")].toString(), QStringLiteral("CADASTRO AUTOMATICO"));
  EXPECT_EQ(c[QStringLiteral("NUM_CGC")].toString(), QStringLiteral("52998224725"));
  // Fixed registration values, with the store's city and state from SetUp.
  EXPECT_EQ(c[QStringLiteral("FLG_EST_CIVIL")].toInt(), 4);
  EXPECT_DOUBLE_EQ(c[QStringLiteral("VAL_LIMITE_CREDITO")].toDouble(), 300.0);
  EXPECT_EQ(c[QStringLiteral("FLG_PROFISSAO")].toInt(), 6);
  EXPECT_EQ(c[QStringLiteral("FLG_RESIDENCIA")].toInt(), 5);
  EXPECT_EQ(c[QStringLiteral("FLG_SEXO")].toInt(), 0);
  EXPECT_EQ(c[QStringLiteral("FLG_EMPRESA")].toString(), QStringLiteral("N"));
  EXPECT_EQ(c[QStringLiteral("COD_CIDADE")].toInt(), 3550308);
  EXPECT_EQ(c[QStringLiteral("DES_SIGLA")].toString(), QStringLiteral("SP"));
  EXPECT_EQ(c[QStringLiteral("COD_STATUS_PDV")].toInt(), 1);

  EXPECT_EQ(
      erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA_CLIENTE WHERE COD_CLIENTE = 57 AND COD_LOJA = ?"),
              {kStore})[0][0]
          .toInt(),
      1);
  // Every store's counter moves on.
  EXPECT_EQ(contadorDa(kStore), 58);
  // Store 0's row, seeded with 1, goes to 2 as well.
  EXPECT_EQ(contadorDa(0), 2);

  const auto linhas = fluxo(57);
  ASSERT_EQ(linhas.size(), 1);
  const QVariantMap& f = linhas[0];
  // VAL_PARCELA and VAL_TOTAL_NF are the received 1250, VAL_TESOURARIA is VAL_RECEB_FIN 1234.5;
  // HORA_MOV 905 reads as 9:05 in HRA_MOV; NUM_DOCTO and bank 237 come from the CMC-7 line.
  const QVariantMap esperado{
      {QStringLiteral("COD_LOJA"), kStore},
      {QStringLiteral("TIPO_CONTA"), 1},
      {QStringLiteral("TIPO_PARCEIRO"), 0},
      {QStringLiteral("DES_PARCEIRO"), QStringLiteral("CADASTRO AUTOMATICO")},
      {QStringLiteral("NUM_CGC_CPF"), QStringLiteral("52998224725")},
      {QStringLiteral("NUM_CGC_CPF_TITULAR"), QStringLiteral("52998224725")},
      {QStringLiteral("DES_TITULAR"), QStringLiteral("FULANO DE TAL")},
      {QStringLiteral("COD_ENTIDADE"), kEntidade},
      {QStringLiteral("DTA_EMISSAO"), dia()},
      {QStringLiteral("DTA_ENTRADA"), dia()},
      {QStringLiteral("NUM_PEDIDO"), kCupom},
      {QStringLiteral("NUM_DOCTO"), QStringLiteral("001234")},
      {QStringLiteral("COD_BANCO"), 237},
      {QStringLiteral("COD_BARRA"), QStringLiteral("237000100180012345675000123456")},
      {QStringLiteral("FLG_ACEITE"), QStringLiteral("S")},
      {QStringLiteral("TIPO_ACEITE"), 4},
      {QStringLiteral("NUM_PDV"), kPdv},
      {QStringLiteral("NUM_CUPOM_FISCAL"), kCupom},
      {QStringLiteral("NUM_CONDICAO"), 30},
      {QStringLiteral("COD_CONDICAO"), 2},
      {QStringLiteral("COD_CATEGORIA"), 3},
      {QStringLiteral("COD_SUBCATEGORIA"), 4},
      {QStringLiteral("COD_BANCO_PGTO"), 341},
      {QStringLiteral("DES_CC"), QStringLiteral("1234-5")},
      {QStringLiteral("DTA_VENCIMENTO"), QDate(2024, 4, 13)},  // 30 days after the sale
      {QStringLiteral("VAL_PARCELA"), 1250.0},
      {QStringLiteral("VAL_TOTAL_NF"), 1250.0},
      {QStringLiteral("NUM_PARCELA"), 1},
      {QStringLiteral("QTD_PARCELA"), 1},
      {QStringLiteral("FLG_LEITURA_VDA"), QStringLiteral("S")},
      {QStringLiteral("VAL_TESOURARIA"), 1234.5},
      {QStringLiteral("COD_TIPO"), 1110},
      {QStringLiteral("HRA_MOV"), QTime(9, 5)},
      {QStringLiteral("COD_SUPERVISOR"), 32},
      {QStringLiteral("NUM_SEQ_FIN"), 2},
      {QStringLiteral("COD_OPERADOR"), 31},
  };
  // Compared as text so the driver's types for numbers, dates and times do not matter.
  for (auto it = esperado.begin(); it != esperado.end(); ++it) {
    EXPECT_EQ(f.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
  }
}

TEST_F(Customers, ChequeDataByWhatTheRegisterRecorded) {
  entidadeCheque();
  contador(kStore, 100);
  struct Caso {
    const char* nome;
    QVariantMap linha;
    QString documento;
    int banco;
    QString codBarra;
    QString aceite;
    QDate vencimento;
  } casos[] = {
      {"CMC-7 of an unknown bank",
       {{QStringLiteral("NUM_CMC7"), QStringLiteral("00100010018001234567")}},
       QStringLiteral("001234"),
       999,
       QStringLiteral("00100010018001234567"),
       QStringLiteral("S"),
       QDate(2024, 4, 13)},
      {"bank typed at the register",
       {{QStringLiteral("NUM_CMC7"), QString()}, {QStringLiteral("NUM_BANCO"), 341}},
       QStringLiteral("123456"),
       341,
       QString(),
       QStringLiteral("N"),
       QDate(2024, 4, 13)},
      {"TEF bank",
       {{QStringLiteral("NUM_CMC7"), QString()},
        {QStringLiteral("NUM_BANCO_TEF"), QStringLiteral("0237-BRADESCO")},
        {QStringLiteral("NUM_CHEQUE_TEF"), QStringLiteral("654321")}},
       QStringLiteral("654321"),
       23,  // the first three digits of the TEF bank text: 023
       QString(),
       QStringLiteral("N"),
       QDate(2024, 4, 13)},
      {"deposit date",
       {{QStringLiteral("DATADEP"), QDateTime(QDate(2024, 5, 2), QTime(0, 0))}},
       QStringLiteral("001234"),
       237,
       QStringLiteral("237000100180012345675000123456"),
       QStringLiteral("S"),
       QDate(2024, 5, 2)},
      {"no cheque data at all",
       {{QStringLiteral("NUM_CMC7"), QString()}},
       QStringLiteral("123456"),
       999,
       QString(),
       QStringLiteral("N"),
       QDate(2024, 4, 13)},
  };
  // Bank 23 exists so the TEF case keeps bank 23 instead of falling back.
  erp->execute(QStringLiteral("INSERT INTO TAB_BANCO (COD_BANCO, DES_BANCO) VALUES (23, 'VINTE E TRES')"),
               {});
  // Counter and coupon both start at 100 and advance by one per case, so codigo is both the coupon
  // number and the new customer's expected code.
  int codigo = 100;
  for (const Caso& c : casos) {
    // One coupon per case: the ERP refuses a second receivable of the same coupon line.
    QVariantMap mudancas = c.linha;
    // Each case's coupon number replaces kCupom in the line.
    mudancas[QStringLiteral("NUM_CUPOM")] = codigo;
    sql::RecordSet linha = linhaCheque(mudancas);
    cadastra(linha);
    const auto linhas = fluxo(codigo);
    ASSERT_EQ(linhas.size(), 1) << c.nome << "\n" << resumoOcorrencias().toStdString();
    const QVariantMap& f = linhas[0];
    EXPECT_EQ(f[QStringLiteral("NUM_DOCTO")].toString(), c.documento) << c.nome;
    EXPECT_EQ(f[QStringLiteral("COD_BANCO")].toInt(), c.banco) << c.nome;
    EXPECT_EQ(f[QStringLiteral("COD_BARRA")].toString(), c.codBarra) << c.nome;
    // Acceptance is "S" when the line carries a CMC-7 line and "N" otherwise; TIPO_ACEITE is 4 in
    // every case.
    EXPECT_EQ(f[QStringLiteral("FLG_ACEITE")].toString(), c.aceite) << c.nome;
    EXPECT_EQ(f[QStringLiteral("TIPO_ACEITE")].toInt(), 4) << c.nome;
    // Without a deposit date the due date is 30 days after the sale; with one, the deposit date
    // itself.
    EXPECT_EQ(f[QStringLiteral("DTA_VENCIMENTO")].toDate(), c.vencimento) << c.nome;
    EXPECT_DOUBLE_EQ(f[QStringLiteral("VAL_PARCELA")].toDouble(), 1250.0) << c.nome;
    ++codigo;
  }
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
}

TEST_F(Customers, CompanyHolderMovementTypesAndTime) {
  entidadeCheque();
  contador(kStore, 200);
  struct Caso {
    int funcao;
    int codTipo;
  } casos[] = {{1112, 1110}, {1509, 1110}, {503, 500}, {77, 0}};
  int codigo = 200;
  for (const Caso& c : casos) {
    // A 14-digit identification with a leading space: the expected NUM_CGC_CPF has no space and
    // the customer is flagged as a company; 1742 reads as 17:42.
    sql::RecordSet linha = linhaCheque({{QStringLiteral("NUM_FUNCAO"), c.funcao},
                                        {QStringLiteral("NUM_CUPOM"), codigo},
                                        {QStringLiteral("COD_CLIENTE"), QStringLiteral(" 11222333000181")},
                                        {QStringLiteral("NUM_CPFCGC_CHEQ"), QStringLiteral("11222333000181")},
                                        {QStringLiteral("HORA_MOV"), 1742}});
    cadastra(linha);
    const auto linhas = fluxo(codigo);
    ASSERT_EQ(linhas.size(), 1) << c.funcao << "\n" << resumoOcorrencias().toStdString();
    EXPECT_EQ(linhas[0][QStringLiteral("COD_TIPO")].toInt(), c.codTipo) << c.funcao;
    EXPECT_EQ(linhas[0][QStringLiteral("NUM_CGC_CPF")].toString(), QStringLiteral("11222333000181"));
    EXPECT_EQ(linhas[0][QStringLiteral("HRA_MOV")].toTime(), QTime(17, 42));
    EXPECT_EQ(erpRows(QStringLiteral("SELECT FLG_EMPRESA, NUM_CGC FROM TAB_CLIENTE WHERE COD_CLIENTE = ?"),
                      {codigo})[0],
              (QVariantList{QStringLiteral("S"), QStringLiteral("11222333000181")}));
    ++codigo;
  }
}

// No counter is set for kStore, so the first row, store 0's with value 1, gives code 1 and moves
// to 2.
TEST_F(Customers, StoreWithoutItsOwnCounterTakesTheFirstRow) {
  entidadeCheque();
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);  // only the seeded row of store 0, value 1
  EXPECT_EQ(fluxo(1).size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(contadorDa(0), 2);
}

TEST_F(Customers, NoCounterAtAllIsWarnedAndCodeZeroUsed) {
  entidadeCheque();
  // Every counter row is removed: the registration records one warning and still posts under code
  // 0.
  erp->execute(QStringLiteral("DELETE FROM TAB_PROXIMO_CODIGO"), {});
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  const auto linhas = ocorrencias();
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  const QVariantMap& o = linhas[0];
  EXPECT_EQ(o[QStringLiteral("COD_LOJA")].toInt(), kStore);
  EXPECT_EQ(o[QStringLiteral("NUM_PDV")].toInt(), kPdv);
  EXPECT_EQ(o[QStringLiteral("NUM_CUPOM_FISCAL")].toInt(), kCupom);
  EXPECT_EQ(o[QStringLiteral("DTA_CUPOM")].toDate(), dia());
  EXPECT_EQ(o[QStringLiteral("DES_TITULO")].toString(), QStringLiteral("Valor Próx.Código não encontrado."));
  EXPECT_EQ(o[QStringLiteral("DES_TEXTO")].toString(), QStringLiteral("1 - INCLUINDO FINANCEIRO: "));
  EXPECT_EQ(o[QStringLiteral("DES_EXCECAO")].toString(), QStringLiteral("Nr.Cheque 123456"));
  // The warning is NUM_TIPO 1, the value that the failures recorded elsewhere in these tests carry
  // as 2.
  EXPECT_EQ(o[QStringLiteral("NUM_TIPO")].toInt(), 1);
  EXPECT_EQ(fluxo(0).size(), 1);
}

// The counter may name a code the ERP gave somebody else: the cheque must not be owed by that
// customer. The registration passes over codes in use, the counter moving on with it.
TEST_F(Customers, CodesInUseArePassedOverForTheNextFreeOne) {
  // Counter 57 with codes 57 and 58 already taken: the registration must use 59 and leave the
  // counter at 60.
  entidadeCheque();
  contador(kStore, 57);
  cliente(57, QStringLiteral("JA EXISTE"), QStringLiteral("12345678909"));
  cliente(58, QStringLiteral("TAMBEM EXISTE"), QStringLiteral("98765432100"));
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  EXPECT_EQ(
      erpRows(QStringLiteral("SELECT DES_CLIENTE FROM TAB_CLIENTE WHERE COD_CLIENTE = 57"))[0][0].toString(),
      QStringLiteral("JA EXISTE"));
  const auto novo =
      erpRows(QStringLiteral("SELECT DES_CLIENTE, NUM_CGC FROM TAB_CLIENTE WHERE COD_CLIENTE = 59"));
  ASSERT_EQ(novo.size(), 1);
  EXPECT_EQ(novo[0][0].toString(), QStringLiteral("CADASTRO AUTOMATICO"));
  EXPECT_EQ(novo[0][1].toString(), QStringLiteral("52998224725"));
  // Only the new code 59 is linked to the store; 57 and 58 are untouched and owe no receivable.
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COD_CLIENTE FROM TAB_LOJA_CLIENTE")), (QList<QVariantList>{{59}}));
  EXPECT_EQ(contadorDa(kStore), 60);
  EXPECT_TRUE(fluxo(57).isEmpty());
  EXPECT_TRUE(fluxo(58).isEmpty());
  EXPECT_EQ(fluxo(59).size(), 1);
}

// A counter that cannot move on would hand out the code in use again: the cheque is then left
// unposted, and recorded.
TEST_F(Customers, ACodeInUseWithAStuckCounterPostsNothing) {
  entidadeCheque();
  contador(kStore, 57);
  cliente(57, QStringLiteral("JA EXISTE"), QStringLiteral("12345678909"));
  // The check refuses any counter of 58 or more, so the counter cannot move past the code in use.
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_PROXIMO_CODIGO ADD CONSTRAINT CK_TESTE_CONTADOR CHECK (PROXIMO_VALOR < "
                     "58)"),
      {});
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  const auto linhas = ocorrencias();
  // Two occurrences: the refused counter update, then the failed customer insert.
  ASSERT_EQ(linhas.size(), 2) << resumoOcorrencias().toStdString();
  EXPECT_EQ(linhas[0][QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na execução da procedure CadastroAutomatico - SQLUpdProxCod"));
  EXPECT_EQ(linhas[1][QStringLiteral("DES_TITULO")].toString(),
            QStringLiteral("Erro ao incluir CAD.AUTOMATICO. EDatabaseError"));
  EXPECT_EQ(linhas[1][QStringLiteral("NUM_CUPOM_FISCAL")].toInt(), kCupom);
  EXPECT_EQ(linhas[1][QStringLiteral("NUM_TIPO")].toInt(), 2);
  EXPECT_TRUE(fluxo(57).isEmpty());
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_LOJA_CLIENTE"))[0][0].toInt(), 0);
  // Nothing is written and the counter stays at 57.
  EXPECT_EQ(contadorDa(kStore), 57);
}

// The code is read and the counter advanced in one transaction, before anything else: a run
// cut off after it leaves a gap in the codes, never a code handed out twice.
TEST_F(Customers, TheCodeIsTakenBeforeTheCustomerIsWritten) {
  entidadeCheque();
  contador(kStore, 57);
  // Only the customer insert is refused; the counter still reaching 58 shows it was advanced first
  // and kept.
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_CLIENTE ADD CONSTRAINT CK_TESTE_CLIENTE CHECK (COD_CLIENTE <> 57)"),
      {});
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  EXPECT_EQ(contadorDa(kStore), 58);
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE"))[0][0].toInt(), 0);
}

// Four refusals in a row, each recorded, while the registration still goes on to the next
// statement.
TEST_F(Customers, EachRefusedStatementIsRecordedAndTheNextStillRuns) {
  entidadeCheque();
  contador(kStore, 57);
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_CLIENTE ADD CONSTRAINT CK_TESTE_CLIENTE CHECK (COD_CLIENTE <> 57)"),
      {});
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_LOJA_CLIENTE ADD CONSTRAINT CK_TESTE_LOJA CHECK (COD_CLIENTE <> 57)"),
      {});
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_PROXIMO_CODIGO ADD CONSTRAINT CK_TESTE_CONTADOR CHECK (PROXIMO_VALOR < "
                     "58)"),
      {});
  // The day's treasury of the register is already checked: the receivable is refused too.
  erp->execute(
      QStringLiteral("INSERT INTO TAB_TESOURARIA_STATUS (COD_LOJA, NUM_PDV, DTA_MOV, TIPO_STATUS) VALUES "
                     "(?, ?, ?, 1)"),
      {kStore, kPdv, dia()});
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);

  const auto linhas = ocorrencias();
  ASSERT_EQ(linhas.size(), 4) << resumoOcorrencias().toStdString();
  // Failure text for the customer and store-customer inserts: the step label followed by the
  // document, the cheque number and the status code.
  const QString naoIncluido = QStringLiteral(
      "1 - INCLUINDO FINANCEIRO:  Cliente 52998224725 não cadastrado no Conc.  Nr.Cheque 123456 Cod Status "
      "PDV: 1 não "
      "incluído.");
  // The counter comes first: the code is taken before the customer is written.
  struct Esperada {
    QString titulo;
    QString texto;
    const char* erro;
  } esperadas[] = {
      {QStringLiteral("CadastroAutomatico"),
       QStringLiteral("Erro na execução da procedure CadastroAutomatico - SQLUpdProxCod"),
       "CK_TESTE_CONTADOR"},
      {QStringLiteral("Erro ao incluir CAD.AUTOMATICO. EDatabaseError"), naoIncluido, "CK_TESTE_CLIENTE"},
      {QStringLiteral("Erro ao incluir CAD.CLIENTE-LOJA. EDatabaseError"), naoIncluido, "CK_TESTE_LOJA"},
      {QStringLiteral("ERRO AO INCLUIR FINANCEIRO EDatabaseError"),
       QStringLiteral(
           "1 - INCLUINDO FINANCEIRO:  CPF/CNPJ: 529.982.247-25 - Nr.Cheque: 123456 - VALOR: 1.234,50"),
       "EXC_TES_CONFERIDA"},
  };
  // Each recorded failure is checked against its expected title, text and the constraint named in
  // its exception, in the order the statements run.
  for (int i = 0; i < 4; ++i) {
    const QVariantMap& o = linhas[i];
    EXPECT_EQ(o[QStringLiteral("DES_TITULO")].toString(), esperadas[i].titulo);
    EXPECT_EQ(o[QStringLiteral("DES_TEXTO")].toString(), esperadas[i].texto);
    EXPECT_TRUE(o[QStringLiteral("DES_EXCECAO")].toString().contains(QLatin1String(esperadas[i].erro)))
        << o[QStringLiteral("DES_EXCECAO")].toString().toStdString();
    EXPECT_EQ(o[QStringLiteral("COD_LOJA")].toInt(), kStore);
    EXPECT_EQ(o[QStringLiteral("NUM_PDV")].toInt(), kPdv);
    EXPECT_EQ(o[QStringLiteral("NUM_CUPOM_FISCAL")].toInt(), kCupom);
    EXPECT_EQ(o[QStringLiteral("NUM_TIPO")].toInt(), 2);
  }
  // After all four refusals the ERP module must be left with no open transaction.
  EXPECT_FALSE(service->erp.inTransaction());
}

TEST_F(Customers, IdentificationThatIsNoNumberStopsBeforeWriting) {
  entidadeCheque();
  contador(kStore, 57);
  // A non-numeric identification fails before the counter is read: counter still 57, no customer,
  // and the occurrence carries store 0.
  sql::RecordSet linha = linhaCheque({{QStringLiteral("COD_CLIENTE"), QStringLiteral("ABC")}});
  cadastra(linha);
  const auto linhas = ocorrencias();
  ASSERT_EQ(linhas.size(), 1) << resumoOcorrencias().toStdString();
  EXPECT_EQ(linhas[0][QStringLiteral("DES_TITULO")].toString(), QStringLiteral("cadastroAutomatico"));
  EXPECT_EQ(linhas[0][QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na procedure cadastroAutomatico"));
  EXPECT_EQ(linhas[0][QStringLiteral("DES_EXCECAO")].toString(),
            QStringLiteral("Erro: 'ABC' is not a valid integer value"));
  EXPECT_EQ(linhas[0][QStringLiteral("COD_LOJA")].toInt(), 0);
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE"))[0][0].toInt(), 0);
  EXPECT_EQ(contadorDa(kStore), 57);
}

TEST_F(Customers, EmptyIdentificationBecomesZeroInTheLine) {
  entidadeCheque();
  contador(kStore, 57);
  sql::RecordSet linha = linhaCheque({{QStringLiteral("COD_CLIENTE"), QString()}});
  cadastra(linha);
  // The empty identification is rewritten to "0" in the line itself, and the customer's document
  // is stored as eleven zeros.
  EXPECT_EQ(linha.field(QStringLiteral("COD_CLIENTE")).asString(), QStringLiteral("0"));
  EXPECT_EQ(
      erpRows(QStringLiteral("SELECT NUM_CGC FROM TAB_CLIENTE WHERE COD_CLIENTE = 57"))[0][0].toString(),
      QStringLiteral("00000000000"));
}

TEST_F(Customers, NothingWhenAutomaticRegistrationIsOff) {
  entidadeCheque();
  // StatusCli 0 turns registration off: no customer, no receivable, and store 0's counter stays at
  // its seeded 1.
  service->erp.defaults.StatusCli = 0;
  sql::RecordSet linha = linhaCheque();
  cadastra(linha);
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_CLIENTE"))[0][0].toInt(), 0);
  EXPECT_EQ(erpRows(QStringLiteral("SELECT COUNT(*) FROM TAB_FLUXO"))[0][0].toInt(), 0);
  EXPECT_EQ(contadorDa(0), 1);
}

TEST_F(Customers, ReceiptLineRegistration) {
  entidadeCheque();
  contador(kStore, 57);
  // The check allows one advance, from 57 to 58, and refuses the second.
  erp->execute(
      QStringLiteral("ALTER TABLE TAB_PROXIMO_CODIGO ADD CONSTRAINT CK_TESTE_CONTADOR CHECK (PROXIMO_VALOR < "
                     "59)"),
      {});
  // A receipt line has no separate received amount and no supervisor.
  const QVariantMap funcao{{QStringLiteral("NUM_FUNCAO"), 501}};
  const QStringList semColunas{QStringLiteral("VAL_RECEBIDO"), QStringLiteral("COD_SUPERVISOR")};
  sql::RecordSet linha = linhaCheque(funcao, semColunas);
  // Confirms the column was really left out before the receipt registration reads the line.
  ASSERT_FALSE(linha.hasColumn(QStringLiteral("VAL_RECEBIDO")));
  cadastra(linha, true);
  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  const auto linhas = fluxo(57);
  ASSERT_EQ(linhas.size(), 1);
  // With no VAL_RECEBIDO column, VAL_RECEB_FIN of 1234.5 fills parcel, total and treasury alike.
  EXPECT_DOUBLE_EQ(linhas[0][QStringLiteral("VAL_PARCELA")].toDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(linhas[0][QStringLiteral("VAL_TOTAL_NF")].toDouble(), 1234.5);
  EXPECT_DOUBLE_EQ(linhas[0][QStringLiteral("VAL_TESOURARIA")].toDouble(), 1234.5);
  EXPECT_EQ(linhas[0][QStringLiteral("COD_TIPO")].toInt(), 501);  // the function itself
  EXPECT_TRUE(linhas[0][QStringLiteral("COD_SUPERVISOR")].isNull());

  // Its failures name the receipt routine: the second advance of the counter is refused.
  sql::RecordSet outra = linhaCheque(
      {{QStringLiteral("NUM_FUNCAO"), 501}, {QStringLiteral("NUM_CUPOM"), kCupom + 1}}, semColunas);
  // The second receipt line fails at the counter, and its occurrence names the receipt routine.
  cadastra(outra, true);
  sql::RecordSet semNumero = linhaCheque({{QStringLiteral("COD_CLIENTE"), QStringLiteral("X")}});
  // The third line fails its identification conversion, recorded under the lower-case name of the
  // receipt routine.
  cadastra(semNumero, true);
  const auto registradas = ocorrencias();
  ASSERT_EQ(registradas.size(), 2) << resumoOcorrencias().toStdString();
  EXPECT_EQ(registradas[0][QStringLiteral("DES_TITULO")].toString(),
            QStringLiteral("CadastroAutomaticoRecebimento"));
  EXPECT_EQ(registradas[0][QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na execução da procedure CadastroAutomaticoRecebimento - SQLUpdProxCod"));
  EXPECT_EQ(registradas[1][QStringLiteral("DES_TITULO")].toString(),
            QStringLiteral("cadastroAutomaticoRecebimento"));
  EXPECT_EQ(registradas[1][QStringLiteral("DES_TEXTO")].toString(),
            QStringLiteral("Erro na procedure cadastroAutomaticoRecebimento"));
}

// The pass's own record sets: the tender line as the POS query reads it, the entity as the
// pass opens it.
TEST_F(Customers, RegistersTheCurrentTenderLineOfThePass) {
  entidadeCheque();
  contador(kStore, 57);
  const QDateTime dataProc(dia(), QTime(0, 0));
  // A sale header and one cheque tender row on the POS side, which the pass cursor reads as
  // CliSelFinc.
  pos->execute(
      QStringLiteral(
          "INSERT INTO ZAN_M00 (M00ZA, M00AC, M00AD, M00AF, M00AE, LV) VALUES (?, ?, ?, ?, 1110, 0)"),
      {kStore, kPdv, kCupom, dataProc});
  pos->execute(
      QStringLiteral("INSERT INTO ZAN_M02 (M00ZA, M00AC, M00AD, M00AF, M02AB, M02AE, M02AH, M02AI, M02AK, "
                     "M02AL, M02AM, M02AR, M02AW, M02BI, M02BJ, M02BL, M02BO, M02ZC) VALUES (?, ?, ?, ?, 1, "
                     "1110, 31, 4, 150.00, 0, '52998224725', 32, 1015, 52998224725, 0, 778899, ?, 1)"),
      {kStore, kPdv, kCupom, dataProc, QStringLiteral("23700010018001234567")});
  // Opens the document check query before the pass's own queries are prepared and its cursor
  // opened.
  service->pos.AbreCliVerifCGC();
  road::PassAssembly& road = service->saleRoad;
  road.queries.SetSQL();
  // Opens the cursor and moves it to the first row so CliSelFinc has a current line for the
  // registration.
  road.cursor.abre(0);
  road.cursor.first();
  ASSERT_FALSE(road.queries.CliSelFinc().isEmpty()) << resumoOcorrencias().toStdString();
  abreEntidade();
  // Step label the occurrences would start with, as cadastra passes it in the other tests.
  road.ctx.stepLabel = QStringLiteral("1 - INCLUINDO FINANCEIRO: ");

  // This overload takes everything from the pass context: its tender line, its entity and its step
  // label.
  posting::CadastroAutomatico(road.ctx);

  EXPECT_TRUE(ocorrencias().isEmpty()) << resumoOcorrencias().toStdString();
  EXPECT_EQ(
      erpRows(QStringLiteral("SELECT COD_LOJA FROM TAB_LOJA_CLIENTE WHERE COD_CLIENTE = 57"))[0][0].toInt(),
      kStore);
  const auto linhas = fluxo(57);
  ASSERT_EQ(linhas.size(), 1);
  const QVariantMap& f = linhas[0];
  EXPECT_EQ(f[QStringLiteral("NUM_DOCTO")].toString(), QStringLiteral("001234"));
  EXPECT_EQ(f[QStringLiteral("COD_BANCO")].toInt(), 237);
  EXPECT_DOUBLE_EQ(f[QStringLiteral("VAL_PARCELA")].toDouble(), 150.0);
  // 30 days after the sale, from the entity's condition.
  EXPECT_EQ(f[QStringLiteral("DTA_VENCIMENTO")].toDate(), QDate(2024, 4, 13));
  // The tender row's time 1015 reads as 10:15.
  EXPECT_EQ(f[QStringLiteral("HRA_MOV")].toTime(), QTime(10, 15));
  EXPECT_EQ(f[QStringLiteral("COD_SUPERVISOR")].toInt(), 32);
  EXPECT_EQ(f[QStringLiteral("NUM_SEQ_FIN")].toInt(), 1);
  EXPECT_EQ(f[QStringLiteral("NUM_CGC_CPF")].toString(), QStringLiteral("52998224725"));
}

}  // namespace
}  // namespace pulso::test
