/*
  Reference ERP database: generators for the row numbers the ERP assigns by
  itself (the service never writes these columns). The BEFORE INSERT
  triggers of 07_triggers.sql draw from them.
*/

CREATE SEQUENCE GEN_TAB_FLUXO;
CREATE SEQUENCE GEN_TAB_CAIXA_MOV_TEMP;
CREATE SEQUENCE GEN_TAB_COMISSAO;
