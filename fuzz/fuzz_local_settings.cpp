// NRT_PULSO_ZANTHUS.ini as the operator's preferences and the mail section read it, and as
// the preferences write it back: an operator edits this file by hand, and the service rewrites
// it at every shutdown.
#include <QFile>

#include "app/local_settings.h"
#include "fuzz_input_file.h"

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's lines outside the first [NRT_PULSO_ZANTHUS] section, line breaks left out (a
// write may settle mixed line breaks on one kind, never change a line).
QList<QByteArray> foreignLines(const QByteArray& content) {
  QList<QByteArray> lines = content.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  QList<QByteArray> out;
  bool ours = false;
  bool seen = false;
  for (QByteArray line : lines) {
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray t = line.trimmed();
    const qsizetype end = t.indexOf(']');
    if (t.startsWith('[') && end >= 0) {
      const bool named =
          QString::fromUtf8(t.mid(1, end - 1).trimmed())
              .compare(QLatin1String(pulso::app::LocalSettingsFile::kSection), Qt::CaseInsensitive) == 0;
      ours = named && !seen;
      seen = seen || named;
    }
    if (!ours) out.append(line);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pulso::app::LocalSettingsFile;
  using pulso::app::Preferences;
  const LocalSettingsFile file(writeInput(LocalSettingsFile::kFileName, data, size));
  (void)pulso::app::LeConfiguracaoEmail(file, 0xA500);

  Preferences current;
  current.Cb_IniciarOn = true;
  const std::optional<Preferences> read = file.read(current);
  if (!read) __builtin_trap();  // the file is there

  // What the shutdown writes, read back, is what was written; and no other line moved.
  Preferences written = *read;
  written.TsDesligar = !read->TsDesligar;
  written.CbCMC7 = !read->CbCMC7;
  const QList<QByteArray> before = foreignLines(fileBytes(file.path()));
  if (file.write(written)) return 0;  // a file that cannot be written is reported, not fuzzed
  const std::optional<Preferences> again = file.read({});
  if (!again || again->TsDesligar != written.TsDesligar || again->Cb_IniciarOn != written.Cb_IniciarOn ||
      again->chkEnviarEmail != written.chkEnviarEmail || again->CbCMC7 != written.CbCMC7) {
    __builtin_trap();
  }
  QList<QByteArray> after = foreignLines(fileBytes(file.path()));
  // A section written anew is set apart from the last line by a blank one.
  if (after.size() == before.size() + 1 && after.last().isEmpty()) after.removeLast();
  if (after != before) __builtin_trap();
  return 0;
}
