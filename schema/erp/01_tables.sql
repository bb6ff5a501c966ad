/*
  Reference ERP database (iNortica stand-in): tables.

  Only what the integration service reads or writes, plus the few columns the
  ERP-side objects of this schema need (switches, keys, work columns). Every
  column the service does not write is nullable or has a default, so a row
  written with the service's own column lists is complete.

  Keys, foreign keys and indexes are in 02_keys.sql.
*/

/* ---------------------------------------------------------------- stores */

CREATE TABLE TAB_LOJA (
  COD_LOJA            INTEGER NOT NULL,
  NUM_CGC             VARCHAR(20),
  DES_LOJA            VARCHAR(100),
  DES_FANTASIA        VARCHAR(100),
  NUM_VER_BD_R        VARCHAR(20),
  NUM_VER_EXE_R       VARCHAR(20),
  -- day opening and stock closing: date-time texts scrambled with the date key
  DTA_ABRE_DIA        VARCHAR(60),
  DTA_FECH_EST        VARCHAR(60),
  TIPO_LOJA           SMALLINT DEFAULT 1,
  FLG_DESATIVADA      VARCHAR(1) DEFAULT 'N',
  COD_CIDADE          INTEGER,
  DES_SIGLA           VARCHAR(2)
);

CREATE TABLE TAB_PARAMETRO_LOJA (
  COD_LOJA            INTEGER NOT NULL,
  FLG_COMISSAO        VARCHAR(1) DEFAULT 'N',
  TIPO_INTEGRA_FRENTE INTEGER,
  NUM_DIA_VM          INTEGER,
  TIPO_REDE_ONLINE    INTEGER,
  TRUNCA_VAL_DEB_ICMS VARCHAR(1) DEFAULT 'N',
  -- on-line mode and register count of the store list
  FLG_ONLINE          VARCHAR(1) DEFAULT 'S',
  QTD_PDV             INTEGER DEFAULT 0,
  -- 'N': the store keeps no fiscal control, summary maps are refused
  FLG_CONTROLE_FISCAL VARCHAR(1) DEFAULT 'S'
);

CREATE TABLE TAB_PARAMETRO_EMPRESA (
  COD_EMPRESA         INTEGER DEFAULT 1 NOT NULL,
  -- customer that stands for cash sales
  COD_PARCEIRO        INTEGER DEFAULT 0,
  -- 'N': an item whose bar code is unknown may not be posted as a
  -- miscellaneous product
  FLG_INSERE_DIVERSOS VARCHAR(1) DEFAULT 'S'
);

CREATE TABLE TAB_PDV (
  COD_LOJA            INTEGER NOT NULL,
  COD_PDVINT          INTEGER NOT NULL,
  DES_PDV             VARCHAR(60),
  FLG_EMUSO           VARCHAR(1) DEFAULT 'S',
  FLG_CAIXA_RECEB     VARCHAR(1) DEFAULT 'N',
  TIPO_PDV            SMALLINT DEFAULT 0,
  COD_SAT             INTEGER,
  TIPO_DECIMAL        SMALLINT DEFAULT 0
);

CREATE TABLE TAB_SAT (
  COD_SAT             INTEGER NOT NULL,
  NUM_SERIE_SAT       VARCHAR(20)
);

CREATE TABLE TAB_FECHAMENTO (
  COD_LOJA            INTEGER NOT NULL,
  DTA_FECHAMENTO      DATE NOT NULL,
  TIPO_FECHA          SMALLINT NOT NULL
);

CREATE TABLE TAB_INVENTARIO (
  COD_LOJA            INTEGER NOT NULL,
  DTA_INVENTARIO      DATE NOT NULL
);

CREATE TABLE TAB_INSTANCIA_ONLINE (
  COD_LOJA            INTEGER NOT NULL,
  DES_MAQUINA         VARCHAR(100),
  HRA_ULT_VERIFICACAO TIMESTAMP,
  DTA_CADASTRO        DATE,
  DES_PATH_APLICACAO  VARCHAR(500),
  NUM_IP              VARCHAR(40),
  DES_USUARIO_SO      VARCHAR(100),
  NUM_TIPO_FRENTE     INTEGER DEFAULT 0 NOT NULL
);

/* ------------------------------------------------------- logs of the service */

-- The log viewer unions every column of this table, in this order, with a
-- mapping of TAB_LOG_ONLINE: no other column may be added here.
CREATE TABLE TAB_OCORRENCIA_ONLINE (
  COD_LOJA            INTEGER,
  DTA_OCORRENCIA      TIMESTAMP,
  DTA_CUPOM           DATE,
  NUM_PDV             INTEGER,
  NUM_CUPOM_FISCAL    INTEGER,
  DES_TITULO          BLOB SUB_TYPE TEXT,
  DES_EXCECAO         BLOB SUB_TYPE TEXT,
  DES_TEXTO           BLOB SUB_TYPE TEXT,
  DES_SQL             BLOB SUB_TYPE TEXT,
  NUM_TIPO            SMALLINT
);

CREATE TABLE TAB_LOG_ONLINE (
  DTA_LOG             TIMESTAMP,
  COD_LOJA            INTEGER,
  DES_USUARIO         VARCHAR(100),
  DES_MAQUINA         VARCHAR(100),
  DES_PATH_APLICACAO  VARCHAR(500),
  NUM_IP              VARCHAR(40),
  DES_LOG             VARCHAR(4000),
  NUM_TIPO_LOG        SMALLINT,
  NUM_PDV             INTEGER,
  DTA_MR              DATE
);

CREATE TABLE TAB_LOG_VENDA (
  COD_LOJA            INTEGER NOT NULL,
  DTA_VENDA           DATE NOT NULL,
  DES_OBSERVACAO      VARCHAR(200),
  DTA_ALTERACAO       TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  USUARIO             VARCHAR(50)
);

/* -------------------------------------------------------- taxes, products */

CREATE TABLE TAB_TRIBUTACAO (
  COD_TRIBUTACAO           INTEGER NOT NULL,
  DES_TRIBUTACAO           VARCHAR(60),
  -- POS tax code for a SQL Server POS / for an Oracle POS (text)
  COD_TRIBUTACAO_PDV       VARCHAR(10),
  COD_TRIB_ZANTHUS         VARCHAR(10),
  TIPO_TRIBUTACAO          SMALLINT DEFAULT 0,
  VAL_ICMS                 NUMERIC(9,2) DEFAULT 0,
  COD_BC_MR                SMALLINT,
  VAL_REDUCAO_BASE_CALCULO NUMERIC(9,4) DEFAULT 0,
  COD_SIT_TRIBUTARIA       VARCHAR(3)
);

CREATE TABLE TAB_CODIGO_BARRA (
  COD_EAN             VARCHAR(30) NOT NULL,
  COD_PRODUTO         VARCHAR(20) NOT NULL
);

CREATE TABLE TAB_PRODUTO_LOJA (
  COD_LOJA            INTEGER NOT NULL,
  COD_PRODUTO         VARCHAR(20) NOT NULL,
  PER_COMISSAO        NUMERIC(9,4) DEFAULT 0,
  VAL_OFERTA          NUMERIC(15,2) DEFAULT 0
);

CREATE TABLE TAB_AJUSTE_ESTOQUE (
  COD_PRODUTO         VARCHAR(20),
  COD_LOJA            INTEGER,
  COD_AJUSTE          INTEGER,
  QTD_AJUSTE          NUMERIC(15,3),
  NUM_DOCUMENTO       VARCHAR(20),
  MOTIVO              VARCHAR(100),
  DTA_AJUSTE          DATE,
  FLG_CANCELADO       VARCHAR(1) DEFAULT 'N',
  DTA_INCLUSAO        TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);

/* ------------------------------------------------------------ item sales */

CREATE TABLE TAB_PRODUTO_PDV (
  NUM_IDENT           INTEGER,
  COD_EAN             VARCHAR(30),
  COD_LOJA            INTEGER NOT NULL,
  COD_VENDEDOR        INTEGER DEFAULT 0,
  DES_HORA            VARCHAR(4),
  DES_SITUACAO_TRIB   VARCHAR(1),
  DTA_MENSAL          VARCHAR(6),
  DTA_SAIDA           DATE NOT NULL,
  FLG_ONLINE          VARCHAR(1) DEFAULT 'S',
  NUM_CUPOM_FISCAL    INTEGER NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  QTD_TOTAL_PRODUTO   NUMERIC(15,3),
  TIPO_IND            SMALLINT DEFAULT 0,
  TIPO_IND_3_11       SMALLINT DEFAULT 0,
  TIPO_SAIDA          SMALLINT DEFAULT 0,
  VAL_BC_ICMS         NUMERIC(15,2),
  VAL_ICMS            NUMERIC(9,2),
  VAL_PRECO_VENDA     NUMERIC(18,4),
  VAL_TOTAL_PRODUTO   NUMERIC(18,4),
  VAL_VENDA_PDV       NUMERIC(18,4),
  VAL_DESCONTO        NUMERIC(15,2) DEFAULT 0,
  TIM_HORA            TIME,
  VAL_ACRESCIMO       NUMERIC(15,2) DEFAULT 0,
  NUM_PEDIDO          INTEGER,
  COD_TRIBUTACAO      INTEGER DEFAULT 0,
  NUM_SEQ_ITEM        INTEGER NOT NULL,
  FLG_CUPOM_CANCELADO VARCHAR(1) DEFAULT 'N',
  -- ICMS debit of the fiscal books; the ERP's own work, not filled here
  VAL_DEB_ICMS_FISC   NUMERIC(15,4)
);

/* ------------------------------------------------ fiscal document register */

CREATE TABLE TAB_SEQ_CUPOM (
  COD_LOJA            INTEGER NOT NULL,
  DTA_SEQ             DATE NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  NUM_SEQ             INTEGER NOT NULL,
  FLG_CANCELADO       VARCHAR(1) DEFAULT 'N',
  NUM_VERSAO_ONLINE   VARCHAR(30),
  NUM_CFE             INTEGER,
  NUM_SERIE_SAT       VARCHAR(20),
  NUM_CHAVE_CFE       VARCHAR(60),
  VAL_PIS_SAT         NUMERIC(15,2),
  VAL_COFINS_SAT      NUMERIC(15,2)
);

CREATE TABLE TAB_CUPOM_CANCELADO (
  COD_LOJA            INTEGER NOT NULL,
  DTA_SEQ             DATE NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  NUM_SEQ             INTEGER NOT NULL,
  FLG_ESTORNO         VARCHAR(1) DEFAULT 'S',
  NUM_CHAVE_CFE       VARCHAR(60),
  NUM_CFE             INTEGER,
  TIPO_CUPOM          SMALLINT DEFAULT 0
);

/* ----------------------------------------------------- summary map (TAB_MR) */

CREATE TABLE TAB_MR (
  NUM_CRO             INTEGER DEFAULT 0,
  COD_LOJA            INTEGER NOT NULL,
  DTA_LANCAMENTO      DATE NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  NUM_REDUCAO_Z       INTEGER DEFAULT 0,
  COD_MR              INTEGER DEFAULT 0,
  NUM_CUP_INICIAL     INTEGER,
  NUM_CUP_FINAL       INTEGER,
  VAL_GT_INICIAL      NUMERIC(18,4) DEFAULT 0,
  VAL_GT_FINAL        NUMERIC(18,4) DEFAULT 0,
  VAL_VENDA_BRUTA     NUMERIC(18,4) DEFAULT 0,
  VAL_DESCONTOS       NUMERIC(18,4) DEFAULT 0,
  VAL_CANCELAMTO      NUMERIC(18,4) DEFAULT 0,
  VAL_SUBSTITUICAO    NUMERIC(18,4) DEFAULT 0,
  VAL_ISENTO          NUMERIC(18,4) DEFAULT 0,
  VAL_NAO_TRIBUT      NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_0       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_1       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_2       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_3       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_4       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_5       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_6       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_7       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_8       NUMERIC(18,4) DEFAULT 0,
  VAL_BC_ICMS_9       NUMERIC(18,4) DEFAULT 0,
  VAL_IMPOSTO         NUMERIC(18,4) DEFAULT 0,
  -- 'S': map checked by the back office, never rewritten
  FLG_CONFERIDO       VARCHAR(1) DEFAULT 'N'
);

/* --------------------------------------------------- financial entities */

CREATE TABLE TAB_BANCO (
  COD_BANCO           INTEGER NOT NULL,
  DES_BANCO           VARCHAR(60)
);

CREATE TABLE TAB_CONDICAO (
  COD_CONDICAO        INTEGER NOT NULL,
  DES_DEFINICAO       VARCHAR(100)
);

CREATE TABLE TAB_FORNECEDOR (
  COD_FORNECEDOR      INTEGER NOT NULL,
  DES_FORNECEDOR      VARCHAR(100),
  DES_REDE_TEF        VARCHAR(50)
);

CREATE TABLE TAB_ENTIDADE (
  COD_ENTIDADE           INTEGER NOT NULL,
  DES_ENTIDADE           VARCHAR(100),
  FLG_PGTO_BCO           VARCHAR(1) DEFAULT 'N',
  FLG_FINANC_LIQ         VARCHAR(1) DEFAULT 'N',
  NUM_TIPO               SMALLINT DEFAULT 0,
  COD_CATEGORIA          INTEGER,
  COD_SUBCATEGORIA       INTEGER,
  COD_CATEGORIA_RECEB    INTEGER,
  COD_SUBCATEGORIA_RECEB INTEGER,
  VAL_DESCONTO           NUMERIC(15,2) DEFAULT 0,
  FLG_CALC_VENCTO        VARCHAR(1) DEFAULT 'N',
  FLG_QUIT_AUT           VARCHAR(1) DEFAULT 'N',
  DES_BANDEIRA           VARCHAR(50),
  COD_CONTA              INTEGER,
  QTD_DIAS_CARENCIA      INTEGER DEFAULT 0
);

CREATE TABLE TAB_ENTIDADE_LOJA (
  COD_ENTIDADE        INTEGER NOT NULL,
  COD_LOJA            INTEGER NOT NULL,
  -- tender key (zero-padded POS tender code): SQL Server POS / Oracle POS
  DES_TECLA           VARCHAR(25),
  DES_TECLA_2         VARCHAR(25),
  NUM_CONDICAO        INTEGER DEFAULT 0,
  COD_CONDICAO        INTEGER DEFAULT 0,
  NUM_DIA_BASE        SMALLINT DEFAULT 0,
  FLG_SINTETICO       VARCHAR(1) DEFAULT 'N',
  COD_BANCO           INTEGER,
  DES_CC              VARCHAR(30),
  PER_TAXA            NUMERIC(9,4) DEFAULT 0,
  COD_FORNECEDOR      INTEGER
);

CREATE TABLE TAB_ENTIDADE_BIN (
  COD_ENTIDADE        INTEGER NOT NULL,
  COD_BIN             INTEGER NOT NULL
);

CREATE TABLE TAB_FERIADO (
  NUM_DIA             SMALLINT NOT NULL,
  NUM_MES             SMALLINT NOT NULL,
  DES_FERIADO         VARCHAR(60)
);

CREATE TABLE TAB_TIPO_MOV (
  COD_TIPO            INTEGER NOT NULL,
  DES_TIPO            VARCHAR(60),
  -- POS function code that this movement type stands for
  COD_TIPO_PDV        INTEGER,
  STATUS_TIPO         VARCHAR(1) DEFAULT 'S'
);

-- Register operators; treasury entries of an unknown operator are refused
-- (FK_TAB_CAIXA_MOV_TEMP_2).
CREATE TABLE TAB_OPERADOR (
  COD_OPERADOR        INTEGER NOT NULL,
  DES_OPERADOR        VARCHAR(100),
  FLG_ATIVO           VARCHAR(1) DEFAULT 'S'
);

/* --------------------------------------------------------------- customers */

CREATE TABLE TAB_CLIENTE (
  COD_CLIENTE         INTEGER NOT NULL,
  COD_CONVENIO        INTEGER DEFAULT 0,
  DES_CLIENTE         VARCHAR(100),
  NUM_CGC             VARCHAR(20),
  NUM_CONDICAO        INTEGER,
  COD_CONDICAO        INTEGER,
  NUM_DIA_FECHA       SMALLINT,
  FLG_ENVIA_CODIGO    VARCHAR(1) DEFAULT 'N',
  FLG_EST_CIVIL       SMALLINT,
  VAL_LIMITE_CREDITO  NUMERIC(15,2) DEFAULT 0,
  FLG_PROFISSAO       SMALLINT,
  FLG_RESIDENCIA      SMALLINT,
  FLG_SEXO            SMALLINT,
  FLG_EMPRESA         VARCHAR(1) DEFAULT 'N',
  COD_CIDADE          INTEGER,
  DES_SIGLA           VARCHAR(2),
  COD_STATUS_PDV      INTEGER
);

-- Payment condition of a customer per financial entity (source of
-- VW_CONDICAO_CLIENTE).
CREATE TABLE TAB_CLIENTE_CONDICAO (
  COD_CLIENTE         INTEGER NOT NULL,
  COD_ENTIDADE        INTEGER NOT NULL,
  NUM_CONDICAO        INTEGER DEFAULT 0,
  COD_CONDICAO        INTEGER DEFAULT 0
);

CREATE TABLE TAB_LOJA_CLIENTE (
  COD_CLIENTE         INTEGER NOT NULL,
  COD_LOJA            INTEGER NOT NULL
);

CREATE TABLE TAB_PROXIMO_CODIGO (
  CAMPO               VARCHAR(30) NOT NULL,
  COD_LOJA            INTEGER DEFAULT 0 NOT NULL,
  PROXIMO_VALOR       INTEGER DEFAULT 1
);

/* ----------------------------------------------- receivables and treasury */

CREATE TABLE TAB_FLUXO (
  NUM_REGISTRO            INTEGER NOT NULL,
  COD_LOJA                INTEGER,
  TIPO_CONTA              SMALLINT,
  TIPO_PARCEIRO           SMALLINT,
  COD_PARCEIRO            INTEGER,
  DES_PARCEIRO            VARCHAR(100),
  NUM_CGC_CPF             VARCHAR(20),
  NUM_CGC_CPF_TITULAR     VARCHAR(20),
  DES_TITULAR             VARCHAR(100),
  COD_ENTIDADE            INTEGER,
  DTA_EMISSAO             DATE,
  DTA_ENTRADA             DATE,
  NUM_PEDIDO              INTEGER,
  NUM_DOCTO               VARCHAR(30),
  COD_BANCO               INTEGER,
  COD_BARRA               VARCHAR(50),
  FLG_ACEITE              VARCHAR(1),
  TIPO_ACEITE             SMALLINT,
  COD_CONVENIO            INTEGER,
  NUM_PDV                 INTEGER,
  NUM_CUPOM_FISCAL        INTEGER,
  NUM_CONDICAO            INTEGER,
  COD_CONDICAO            INTEGER,
  COD_CATEGORIA           INTEGER,
  COD_SUBCATEGORIA        INTEGER,
  COD_BANCO_PGTO          INTEGER,
  DES_CC                  VARCHAR(30),
  DTA_VENCIMENTO          DATE,
  VAL_PARCELA             NUMERIC(15,2) DEFAULT 0,
  NUM_PARCELA             INTEGER,
  QTD_PARCELA             INTEGER,
  FLG_LEITURA_VDA         VARCHAR(1) DEFAULT 'N',
  COD_SUPERVISOR          INTEGER,
  COD_BANDEIRA_TEF        VARCHAR(30),
  COD_AUTORIZACAO_TEF     VARCHAR(30),
  NUM_BIN_TEF             INTEGER,
  NUM_NSU_HOST_TEF        VARCHAR(30),
  NUM_NSU_SITEF           VARCHAR(30),
  COD_INSTITUICAO_TEF     VARCHAR(30),
  COD_ESTABELECIMENTO_TEF VARCHAR(30),
  COD_TRANSACAO_TEF       VARCHAR(30),
  COD_ADMINISTRADORA_TEF  VARCHAR(30),
  HRA_MOV                 TIME,
  COD_OPERADOR            INTEGER,
  -- a daily synthetic receivable is inserted without it and then summed into
  VAL_TOTAL_NF            NUMERIC(15,2) DEFAULT 0,
  VAL_TAXA_ADM            NUMERIC(18,4) DEFAULT 0,
  COD_TIPO                INTEGER,
  VAL_TESOURARIA          NUMERIC(15,2),
  NUM_SEQ_FIN             INTEGER,
  FLG_IMPORT              VARCHAR(1) DEFAULT 'N',
  DES_OBSERVACAO          VARCHAR(500),
  FLG_QUITADO             VARCHAR(1) DEFAULT 'N',
  NUM_BORDERO             INTEGER DEFAULT 0,
  FLG_CONFERIDO_TES       VARCHAR(1) DEFAULT 'N',
  NUM_NF                  INTEGER DEFAULT 0,
  FLG_ELETRONICO          VARCHAR(1) DEFAULT 'N',
  COD_MOTIVO              INTEGER
);

CREATE TABLE TAB_FLUXO_REFERENCIA (
  DTA_ENTRADA         DATE,
  COD_LOJA            INTEGER,
  NUM_PDV             INTEGER,
  NUM_CUPOM_FISCAL    INTEGER,
  DES_OBSERVACAO      VARCHAR(500),
  QTD_PARCELA         INTEGER,
  FLG_QUITADO         VARCHAR(1) DEFAULT 'N'
);

-- The integration service's own table (not the ERP's): what each coupon's
-- tender line added to a daily synthetic receivable (the TAB_FLUXO row of a
-- store, entity and day against the store). Written in the same transaction
-- as the addition; taking a coupon back subtracts exactly these amounts.
-- The service creates it on ERP databases that lack it.
CREATE TABLE TAB_FLUXO_SINTETICO_CUPOM (
  COD_LOJA            INTEGER NOT NULL,
  DTA_EMISSAO         DATE NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  NUM_CUPOM_FISCAL    INTEGER NOT NULL,
  NUM_SEQ_FIN         INTEGER NOT NULL,
  COD_ENTIDADE        INTEGER NOT NULL,
  COD_PARCEIRO        INTEGER NOT NULL,
  VAL_PARCELA         NUMERIC(15,2) NOT NULL
);

-- Financial header of a coupon: one row per coupon and financial sequence
-- that has receivables (kept by the TAB_FLUXO trigger).
CREATE TABLE TAB_CUPOM_PDV (
  COD_LOJA            INTEGER NOT NULL,
  DTA_VENDA           DATE NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  NUM_CUPOM_FISCAL    INTEGER NOT NULL,
  NUM_SEQ_FIN         INTEGER DEFAULT 0,
  FLG_FINANCEIRO      VARCHAR(1) DEFAULT 'S'
);

CREATE TABLE TAB_CAIXA_MOV_TEMP (
  COD_MOV             INTEGER NOT NULL,
  COD_LOJA            INTEGER,
  COD_CAIXA           INTEGER,
  DTA_MOV             DATE,
  HRA_MOV             TIME,
  COD_OPERADOR        INTEGER,
  COD_ENTIDADE        INTEGER,
  COD_TIPO            INTEGER,
  STATUS_MOV          VARCHAR(1),
  VALOR_MOV           NUMERIC(18,4),
  STATUS_ONLINE       VARCHAR(1) DEFAULT 'N',
  NUM_SEQ             INTEGER,
  NUM_CUPOM_FISCAL    INTEGER,
  NUM_TIPO_TROCO      SMALLINT DEFAULT 0,
  DES_OBS             VARCHAR(500)
);

CREATE TABLE TAB_CUPOM_FINALIZADORA (
  COD_LOJA              INTEGER NOT NULL,
  DTA_VENDA             DATE NOT NULL,
  NUM_CUPOM_FISCAL      INTEGER NOT NULL,
  NUM_PDV               INTEGER NOT NULL,
  COD_OPERADOR          INTEGER,
  COD_CLIENTE           INTEGER DEFAULT 0,
  NUM_CPF_CNPJ          VARCHAR(20),
  VAL_RECEBIDO          NUMERIC(15,2) DEFAULT 0,
  VAL_TROCO             NUMERIC(15,2) DEFAULT 0,
  COD_TIPO              INTEGER,
  HORA_MOV              TIME,
  NUM_SEQ_FIN           INTEGER NOT NULL,
  COD_FINALIZADORA      INTEGER NOT NULL,
  VAL_LIQUIDO           NUMERIC(15,2) DEFAULT 0,
  NUM_DOCTO             VARCHAR(30),
  COD_BANCO             INTEGER,
  COD_BARRA             VARCHAR(50),
  NUM_PARCELA           INTEGER DEFAULT 1,
  QTD_PARCELA           INTEGER DEFAULT 1,
  COD_SUPERVISOR        INTEGER,
  NUM_NSU_SITEF         VARCHAR(30),
  NUM_BIN_TEF           INTEGER DEFAULT 0,
  DTA_VENCIMENTO_CHEQUE DATE,
  COD_VENDEDOR          INTEGER DEFAULT 0,
  NUM_CPF_NFX           VARCHAR(20)
);

CREATE TABLE TAB_TESOURARIA_STATUS (
  COD_LOJA            INTEGER NOT NULL,
  NUM_PDV             INTEGER NOT NULL,
  DTA_MOV             DATE NOT NULL,
  -- 0 not checked, 1 or more checked, 5 checked and protected from map deletion
  TIPO_STATUS         SMALLINT DEFAULT 0
);

/* ------------------------------------------------- orders and commissions */

CREATE TABLE TAB_PEDIDO (
  NUM_PED_SEQ         INTEGER NOT NULL,
  COD_LOJA            INTEGER,
  COD_VENDEDOR        INTEGER,
  TIPO_RECEBIMENTO    SMALLINT DEFAULT 0,
  DTA_EFETIVACAO      TIMESTAMP
);

CREATE TABLE TAB_VENDEDOR (
  COD_LOJA            INTEGER NOT NULL,
  COD_VENDEDOR        INTEGER NOT NULL,
  DES_VENDEDOR        VARCHAR(100),
  PER_COMISSAO        NUMERIC(9,4) DEFAULT 0,
  PER_COMISSAO_PRAZO  NUMERIC(9,4) DEFAULT 0,
  PER_COMISSAO_OFERTA NUMERIC(9,4) DEFAULT 0
);

CREATE TABLE TAB_COMISSAO (
  COD_COMISSAO        INTEGER NOT NULL,
  COD_LOJA            INTEGER,
  COD_VENDEDOR        INTEGER,
  NUM_PDV             INTEGER,
  NUM_DOCTO           INTEGER,
  VAL_PARCELA         NUMERIC(15,2) DEFAULT 0,
  TIPO_VENDA          SMALLINT DEFAULT 0,
  FLG_FECHADA         VARCHAR(1) DEFAULT 'N',
  DTA_MOVIMENTO       DATE,
  NUM_PARCELA         INTEGER,
  QTD_PARCELA         INTEGER,
  VAL_TOTAL           NUMERIC(15,2) DEFAULT 0,
  -- filled by STP_ATUALIZA_COMISSAO
  VAL_COMISSAO        NUMERIC(18,4) DEFAULT 0
);

CREATE TABLE TAB_COMISSAO_PRODUTO (
  COD_COMISSAO        INTEGER,
  COD_LOJA            INTEGER,
  COD_VENDEDOR        INTEGER,
  COD_PRODUTO         VARCHAR(20),
  NUM_PDV             INTEGER,
  VAL_PRODUTO         NUMERIC(18,4) DEFAULT 0,
  VAL_COMISSAO        NUMERIC(18,4) DEFAULT 0,
  PER_COMISSAO        NUMERIC(9,4) DEFAULT 0,
  TIPO_COMISSAO       SMALLINT DEFAULT 0
);

CREATE TABLE TAB_COMISSAO_VENDEDOR (
  COD_VENDEDOR        INTEGER,
  COD_LOJA            INTEGER,
  VAL_COMISSAO        NUMERIC(18,4) DEFAULT 0,
  FLG_QUITADO         VARCHAR(1) DEFAULT 'N',
  DTA_FECHAMENTO      DATE,
  FLG_CANCELADO       VARCHAR(1) DEFAULT 'N',
  FLG_IMPRESSO        VARCHAR(1) DEFAULT 'N'
);

/* ----------------------------------------------------------- work tables */

-- Filled by STP_REL_TES_VDA: per register of a store and day, sales read
-- against tenders and treasury.
CREATE TABLE TMP_STP_REL_CONF_CAIXA (
  COD_LOJA            INTEGER,
  DTA_MOV             DATE,
  NUM_PDV             INTEGER,
  VAL_TOTAL_ITENS     NUMERIC(18,4) DEFAULT 0,
  VAL_TOTAL_FINALIZADORA NUMERIC(18,4) DEFAULT 0,
  VAL_TOTAL_TESOURARIA   NUMERIC(18,4) DEFAULT 0,
  VAL_TOTAL_MR        NUMERIC(18,4) DEFAULT 0,
  VAL_DIFERENCA       NUMERIC(18,4) DEFAULT 0
);
