/*
 * For each ERP table, reads the maximum length of every text column and whether the column is in
 * the primary key. It uses this to fit the text parameters of a coupon posting's INSERT before it
 * runs. TamanhoColunas::de caches one catalogue lookup per upper-cased table name. AjustaTextos
 * parses the INSERT to pair each column with its parameter, cuts an over-long text with a warning
 * occurrence, or throws when the column is a key.
 */
#include "pass/column_limits.h"

#include <QRegularExpression>

#include "db/erp_data_module.h"
#include "log/recorder.h"
#include "pass/pass_context.h"
#include "sql/db_error.h"
#include "sql/query.h"

namespace pulso::pass {

QString TamanhoColunas::TextoColunas(sql::DbKind erpDbKind) {
  // Each catalogue query returns COLUNA, TAMANHO and CHAVE (a count of the primary key constraints
  // that include the column) for :TABELA; the last query serves every kind other than SQL Server
  // and Oracle.
  if (erpDbKind == sql::DbKind::SqlServer) {
    return QStringLiteral(
        "SELECT C.COLUMN_NAME AS COLUNA, C.CHARACTER_MAXIMUM_LENGTH AS TAMANHO, (SELECT COUNT(*) FROM "
        "INFORMATION_SCHEMA.TABLE_CONSTRAINTS T JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE K ON "
        "K.CONSTRAINT_NAME = T.CONSTRAINT_NAME WHERE T.TABLE_NAME = C.TABLE_NAME AND T.CONSTRAINT_TYPE = "
        "'PRIMARY KEY' AND K.COLUMN_NAME = C.COLUMN_NAME) AS CHAVE FROM INFORMATION_SCHEMA.COLUMNS C WHERE "
        "C.TABLE_NAME = :TABELA AND C.CHARACTER_MAXIMUM_LENGTH > 0");
  }
  // The C.OWNER = USER condition keeps the Oracle lookup to the connected user's own tables.
  if (erpDbKind == sql::DbKind::Oracle) {
    return QStringLiteral(
        "SELECT C.COLUMN_NAME AS COLUNA, C.CHAR_LENGTH AS TAMANHO, (SELECT COUNT(*) FROM ALL_CONSTRAINTS K "
        "JOIN ALL_CONS_COLUMNS KC ON KC.OWNER = K.OWNER AND KC.CONSTRAINT_NAME = K.CONSTRAINT_NAME WHERE "
        "K.OWNER = C.OWNER AND K.TABLE_NAME = C.TABLE_NAME AND K.CONSTRAINT_TYPE = 'P' AND KC.COLUMN_NAME = "
        "C.COLUMN_NAME) AS CHAVE FROM ALL_TAB_COLUMNS C WHERE C.TABLE_NAME = :TABELA AND C.OWNER = USER AND "
        "C.CHAR_LENGTH > 0");
  }
  return QStringLiteral(
      "SELECT TRIM(RF.RDB$FIELD_NAME) AS COLUNA, F.RDB$CHARACTER_LENGTH AS TAMANHO, (SELECT COUNT(*) FROM "
      "RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME WHERE "
      "RC.RDB$RELATION_NAME = RF.RDB$RELATION_NAME AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND "
      "S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME) AS CHAVE FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
      "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :TABELA AND "
      "F.RDB$CHARACTER_LENGTH > 0 AND F.RDB$FIELD_TYPE IN (14, 37)");
}

const QHash<QString, TamanhoColunas::Coluna>& TamanhoColunas::de(db::ErpDataModule& erp,
                                                                 const QString& tabela) {
  // The upper-cased name is both the cache key and the query parameter, so any spelling of one
  // table shares one lookup.
  const QString nome = tabela.toUpper();
  auto it = tabelas_.find(nome);
  if (it != tabelas_.end()) return *it;
  sql::Query qry = erp.query(QStringLiteral("QryTamanhoColunas"));
  qry.setSql(TextoColunas(erp.erpDbKind));
  qry.setParam(QStringLiteral("TABELA"), nome);
  qry.open();
  QHash<QString, Coluna> colunas;
  for (qry.first(); !qry.eof(); qry.next()) {
    colunas.insert(qry.field(QStringLiteral("COLUNA")).asString().trimmed().toUpper(),
                   {qry.field(QStringLiteral("TAMANHO")).asInteger(),
                    qry.field(QStringLiteral("CHAVE")).asInteger() > 0});
  }
  // An empty result is cached too, so a table with no text columns, or one the catalogue lacks, is
  // never queried again and simply gets no adjustment.
  return *tabelas_.insert(nome, colunas);
}

void AjustaTextos(PassContext& ctx, sql::Query& insert) {
  static const QRegularExpression kInsert(
      QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\(([^)]*)\\)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = kInsert.match(insert.text());
  // Statements of any other shape, or whose lists of columns and values differ in count, pass
  // through unchanged.
  if (!m.hasMatch()) return;
  const QString tabela = m.captured(1).toUpper();
  const QStringList colunas = m.captured(2).split(u',');
  const QStringList valores = m.captured(3).split(u',');
  if (colunas.size() != valores.size()) return;
  const QHash<QString, TamanhoColunas::Coluna>& tamanhos = ctx.tamanhoColunas.de(ctx.erp, tabela);
  for (int i = 0; i < colunas.size(); ++i) {
    const QString valor = valores[i].trimmed();
    // Only values bound through a parameter are checked; literals are left as written.
    if (!valor.startsWith(u':')) continue;
    const QString coluna = colunas[i].trimmed().toUpper();
    const auto definida = tamanhos.constFind(coluna);
    if (definida == tamanhos.cend() || definida->tamanho <= 0) continue;
    const QString parametro = valor.mid(1);
    const QVariant atual = insert.param(parametro);
    // Only non-null string parameters are measured.
    if (atual.isNull() || atual.typeId() != QMetaType::QString) continue;
    const QString texto = atual.toString();
    // A text exactly as long as the column passes; with a 40-character column, a 55-character text
    // is cut to its first 40 characters below.
    if (texto.size() <= definida->tamanho) continue;
    const QString nomeColuna = tabela + u'.' + coluna;
    // Cutting a key column would write a different key, so this throws instead and names the full
    // text.
    if (definida->chave) {
      throw sql::DbError(
          QStringLiteral("Texto de %1 caracteres para a coluna %2, chave de %3 caracteres: '%4'")
              .arg(texto.size())
              .arg(nomeColuna)
              .arg(definida->tamanho)
              .arg(texto));
    }
    insert.setParam(parametro, texto.left(definida->tamanho));
    const CouponKey& c = ctx.cupom;
    // Kind 1 with no connection test, so the warning never counts as a coupon failure. Its message
    // keeps the text from before the cut, and the date is now when the coupon has no valid
    // processing date.
    ctx.recorder.HandleError(
        {.loja = c.loja,
         .data = c.dataProc.isValid() ? c.dataProc : QDateTime::currentDateTime(),
         .pdv = c.pdv,
         .cupom = c.cupom,
         .titulo = QStringLiteral("Texto cortado"),
         .texto = QStringLiteral("Coluna %1: texto de %2 caracteres gravado com os %3 primeiros.")
                      .arg(nomeColuna)
                      .arg(texto.size())
                      .arg(definida->tamanho),
         .mensagem = texto,
         .tipo = log::kAvisoPulso,
         .verificaConexao = false});
  }
}

}  // namespace pulso::pass
