/*
  Reference ERP database: exceptions. The service recognises the ERP's
  refusals by these names inside the error text.
*/

CREATE EXCEPTION EXC_TES_CONFERIDA
  'Tesouraria já conferida para a loja, PDV e data. Lançamento não permitido.';

CREATE EXCEPTION EXC_EXISTE_CUPOM
  'Movimento de tesouraria já existe para este cupom.';

CREATE EXCEPTION EXC_PROD_DIVERSOS
  'Produto não cadastrado. A regra da empresa não permite lançar produtos como diversos.';

CREATE EXCEPTION EXC_NAO_TEM_CONTROLE_FISCAL
  'A loja não tem controle fiscal cadastrado.';

-- Customers, store links and receivables that already exist.
CREATE EXCEPTION EXC_REGISTRO_EXISTENTE
  'Registro já existente.';

-- A date or period literal the day-reversal procedures cannot read.
CREATE EXCEPTION EXC_PARAMETRO_INVALIDO
  'Parâmetro inválido.';
