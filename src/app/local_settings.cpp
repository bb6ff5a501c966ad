/*
 * Reads and writes the service's preferences in an INI file handled as raw byte lines, so only
 * that section's keys ever change and every other line keeps its exact bytes. splitLines turns the
 * file into lines plus its line-break style, sectionRange finds the body of the first header with
 * a given name, and keyOf, lookup and valueOf find a key in that body regardless of letter case.
 * LocalSettingsFile::read and LeConfiguracaoEmail only look keys up; write replaces or inserts key
 * lines and saves the whole file through QSaveFile. LeIni and GravaIni connect these to the
 * Service's preferences.
 */
#include "app/local_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>

#include "app/service.h"
#include "app/worker_cycle.h"
#include "db/nconf.h"

namespace pulso::app {

namespace {

// The file is handled as lines of bytes, so the other sections keep their exact bytes
// (encoding, quoting, comments) whatever they hold.
struct IniLines {
  QList<QByteArray> lines;  // without the line break
  QByteArray eol = "\n";
};

IniLines splitLines(const QByteArray& content) {
  IniLines ini;
  // A single "\r\n" anywhere makes every line end with "\r\n" when written back, so a file mixing
  // both styles comes out in one style.
  if (content.contains("\r\n")) ini.eol = "\r\n";
  QList<QByteArray> parts = content.split('\n');
  // "a\nb\n" splits into ["a","b",""]; dropping that last empty part keeps each write from adding
  // a blank line. Only one part is dropped, so in "a\n\n" the blank line survives.
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();  // the final line break
  for (QByteArray& part : parts) {
    if (part.endsWith('\r')) part.chop(1);
    ini.lines.append(part);
  }
  return ini;
}

// The section name of a "[name]" line; nothing for other lines.
std::optional<QByteArray> sectionName(const QByteArray& line) {
  const QByteArray t = line.trimmed();
  if (!t.startsWith('[')) return std::nullopt;
  // "[Email" without a closing bracket is not a header, and its lines stay in the previous
  // section's body.
  const qsizetype end = t.indexOf(']');
  if (end < 0) return std::nullopt;
  // Text between the brackets, trimmed: "[ Email ] x" gives "Email".
  return t.mid(1, end - 1).trimmed();
}

// Key of a "key=value" line (comments and lines without '=' have none).
std::optional<QByteArray> keyOf(const QByteArray& line) {
  const QByteArray t = line.trimmed();
  if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) return std::nullopt;
  const qsizetype eq = t.indexOf('=');
  // eq is 0 for "=value" and -1 without '='; neither has a key.
  if (eq <= 0) return std::nullopt;
  return t.left(eq).trimmed();
}

QString valueOf(const QByteArray& line) {
  // Called only on lines where keyOf found a key, so '=' exists. One pair of matching quotes is
  // removed: "\"abc\"" gives abc, while "\"abc'" and a lone quote stay as they are.
  QByteArray v = line.mid(line.indexOf('=') + 1).trimmed();
  if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\'')))) {
    v = v.mid(1, v.size() - 2);
  }
  return QString::fromUtf8(v);
}

bool sameName(const QByteArray& a, const char* b) {
  return QString::fromUtf8(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// [first, last) line range of the section's body; nothing when the section is absent. The
// first header with the name wins, as the system's own INI reader does.
std::optional<std::pair<int, int>> sectionRange(const IniLines& ini, const char* section) {
  for (int i = 0; i < ini.lines.size(); ++i) {
    const auto name = sectionName(ini.lines.at(i));
    if (!name || !sameName(*name, section)) continue;
    // The body runs to the next header line or to the end: a header at 3 and the next at 7 give
    // (4, 7).
    int end = i + 1;
    while (end < ini.lines.size() && !sectionName(ini.lines.at(end))) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<QString> lookup(const IniLines& ini, const std::pair<int, int>& range, const char* key) {
  for (int i = range.first; i < range.second; ++i) {
    const auto k = keyOf(ini.lines.at(i));
    // With duplicate keys the first one in the body wins.
    if (k && sameName(*k, key)) return valueOf(ini.lines.at(i));
  }
  return std::nullopt;
}

bool readBool(const IniLines& ini, const std::pair<int, int>& range, const char* key, bool current) {
  const auto text = lookup(ini, range, key);
  if (!text) return current;
  bool ok = false;
  // "2" and "-1" read as true; text such as "sim" is not an integer and keeps `current`.
  const qlonglong n = text->trimmed().toLongLong(&ok);
  return ok ? n != 0 : current;
}

}  // namespace

LocalSettingsFile LocalSettingsFile::inDir(const QString& dir) {
  return LocalSettingsFile(QDir(dir).filePath(QLatin1String(kFileName)));
}

bool LocalSettingsFile::exists() const { return QFileInfo(path_).isFile(); }

std::optional<Preferences> LocalSettingsFile::read(const Preferences& current) const {
  QFile file(path_);
  if (!exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const IniLines ini = splitLines(file.readAll());
  Preferences p = current;
  // A file without our section reads like a section without keys: the texts become empty.
  const auto range = sectionRange(ini, kSection).value_or(std::make_pair(0, 0));
  // Unlike the booleans, an absent Hora or Minuto becomes empty rather than keeping the current
  // value.
  p.nbHora = lookup(ini, range, "Hora").value_or(QString());
  p.nbMin = lookup(ini, range, "Minuto").value_or(QString());
  // Botao falls back to false, not to the current switch.
  p.TsDesligar = readBool(ini, range, "Botao", false);
  p.Cb_IniciarOn = readBool(ini, range, "IniAutomatico", current.Cb_IniciarOn);
  p.chkEnviarEmail = readBool(ini, range, "enviaEmail", current.chkEnviarEmail);
  p.CbCMC7 = readBool(ini, range, "leChequeCMC7", current.CbCMC7);
  return p;
}

std::optional<QString> LocalSettingsFile::write(const Preferences& p) const {
  IniLines ini;
  if (exists()) {
    QFile in(path_);
    // A file that exists but cannot be opened is left untouched.
    if (!in.open(QIODevice::ReadOnly)) return in.errorString();
    ini = splitLines(in.readAll());
  }
  auto range = sectionRange(ini, kSection);
  if (!range) {
    // A blank line separates the new header from the last line, unless the file is empty or
    // already ends blank.
    if (!ini.lines.isEmpty() && !ini.lines.last().trimmed().isEmpty()) ini.lines.append(QByteArray());
    ini.lines.append(QByteArray("[") + kSection + "]");
    // The new section has an empty body at the end of the file, so every key is inserted there.
    range = std::make_pair(int(ini.lines.size()), int(ini.lines.size()));
  }
  const std::pair<const char*, QString> values[] = {
      {"Hora", p.nbHora},
      {"Minuto", p.nbMin},
      {"Botao", p.TsDesligar ? QStringLiteral("1") : QStringLiteral("0")},
      {"IniAutomatico", p.Cb_IniciarOn ? QStringLiteral("1") : QStringLiteral("0")},
      {"enviaEmail", p.chkEnviarEmail ? QStringLiteral("1") : QStringLiteral("0")},
      {"leChequeCMC7", p.CbCMC7 ? QStringLiteral("1") : QStringLiteral("0")},
  };
  for (const auto& [key, value] : values) {
    // Line breaks in a typed value would open new keys or sections.
    QString clean = value;
    clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QByteArray line = QByteArray(key) + '=' + clean.toUtf8();
    bool replaced = false;
    for (int i = range->first; i < range->second; ++i) {
      const auto k = keyOf(ini.lines.at(i));
      if (k && sameName(*k, key)) {
        ini.lines[i] = line;
        replaced = true;
        break;
      }
    }
    // A key found in the body is replaced in place, keeping its position.
    if (replaced) continue;
    // New keys go after the section's last non-blank line.
    int at = range->second;
    while (at > range->first && ini.lines.at(at - 1).trimmed().isEmpty()) --at;
    ini.lines.insert(at, line);
    // Widening the range puts the inserted line in the next key's search and places later keys
    // after it, in the table's order.
    ++range->second;
  }

  // QSaveFile writes to a temporary file, and commit replaces the real file only when everything
  // was written.
  QSaveFile out(path_);
  if (!out.open(QIODevice::WriteOnly)) return out.errorString();
  for (const QByteArray& line : ini.lines) {
    out.write(line);
    // Every line, the last one included, ends with the file's own line break.
    out.write(ini.eol);
  }
  if (!out.commit()) return out.errorString();
  return std::nullopt;
}

pass::ConfiguracaoEmail LeConfiguracaoEmail(const LocalSettingsFile& file, quint16 configKey) {
  pass::ConfiguracaoEmail cfg;
  QFile in(file.path());
  // A missing or unreadable file, or one without [Email], gives the default configuration.
  if (!file.exists() || !in.open(QIODevice::ReadOnly)) return cfg;
  const IniLines ini = splitLines(in.readAll());
  const auto range = sectionRange(ini, "Email");
  if (!range) return cfg;
  const auto text = [&](const char* key) { return lookup(ini, *range, key).value_or(QString()).trimmed(); };
  cfg.host = text("Host");
  // An empty Porta keeps the default port; a non-numeric one becomes 0.
  if (const QString porta = text("Porta"); !porta.isEmpty()) {
    bool ok = false;
    cfg.porta = porta.toInt(&ok);
    if (!ok) cfg.porta = 0;
  }
  cfg.conta = text("Conta");
  cfg.nomeExibicao = text("NomeExibicao");
  cfg.arquivoCA = text("ArquivoCA");
  // "a@x; b@y,,c@z" gives three addresses; empty pieces between separators are dropped.
  for (const QString& r : text("Destinatarios").split(QRegularExpression(QStringLiteral("[;,]")))) {
    if (!r.trimmed().isEmpty()) cfg.destinatarios << r.trimmed();
  }
  if (const QString hex = text("Senha"); !hex.isEmpty()) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // fromHex skips characters it cannot read, so the text must encode back to itself; odd lengths
    // or stray characters are reported instead of yielding a partial password.
    if (bytes.isEmpty() || bytes.toHex().compare(hex.toLatin1(), Qt::CaseInsensitive) != 0) {
      cfg.problemaSenha = QStringLiteral("Senha (não está em hexadecimal)");
    } else {
      cfg.senha = db::ScrambleText(QString::fromLatin1(bytes), configKey);
    }
  } else if (const QString arquivo = text("ArquivoSenha"); !arquivo.isEmpty()) {
    QFile senha(arquivo);
    if (senha.open(QIODevice::ReadOnly)) {
      // Only the first line of the file is used, without its line break.
      cfg.senha = QString::fromUtf8(senha.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    } else {
      cfg.problemaSenha = QStringLiteral("ArquivoSenha (não pode ser lido)");
    }
  }
  return cfg;
}

void LeIni(Service& service, WorkerCycle& cycle, const LocalSettingsFile& file) {
  const std::optional<Preferences> read = file.read(service.preferences);
  if (!read) return;
  const bool wasOn = service.preferences.TsDesligar;
  // The switch keeps its old value here; a different value from the file goes through
  // TsDesligarClick.
  service.preferences = *read;
  service.preferences.TsDesligar = wasOn;
  if (read->TsDesligar != wasOn) cycle.TsDesligarClick(read->TsDesligar);
}

void GravaIni(Service& service, const LocalSettingsFile& file) {
  if (const std::optional<QString> error = file.write(service.preferences)) {
    // No connection test: a file that cannot be written says nothing about the databases, and
    // at shutdown a reconnection loop would hold the closing lines back.
    service.recorder.HandleError(
        {.titulo = QStringLiteral("GravaIni"),
         .texto = QStringLiteral("Erro na procedure GravaIni"),
         .mensagem = QStringLiteral("Erro: ") + file.path() + QStringLiteral(": ") + *error,
         .verificaConexao = false});
  }
}

}  // namespace pulso::app
