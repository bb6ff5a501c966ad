/*
  Reference POS database: fixed rows. Every Zanthus database states its
  version; a fresh one is at the first version of the SAT/NFC-e layout.
*/

INSERT INTO TAB_CONTROLE_VERSAO (NUM_VERSAO_ATUAL) VALUES ('111.390');
