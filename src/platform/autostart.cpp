#include "autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace quillet::autostart {
namespace {

// An Exec value names the program as one argument: a path holding blanks or
// characters the launcher interprets is quoted, with its own quotes, dollars, back
// quotes and backslashes escaped; a percent sign is doubled either way, so that it
// is never taken for a field code.
QString ExecValue(const QString& executable) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = false;
  for (const QChar c : executable) quote = quote || kReserved.contains(c);
  QString value;
  for (const QChar c : executable) {
    if (c == QLatin1Char('%')) {
      value += QStringLiteral("%%");
    } else if (quote &&
               (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))) {
      value += QLatin1Char('\\');
      value += c;
    } else {
      value += c;
    }
  }
  // The entry's own escapes: a backslash in a string value is written doubled.
  value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return quote ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

}  // namespace

QString Folder() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!config.isEmpty() && QDir::isAbsolutePath(config)) return config + QStringLiteral("/autostart");
  return QDir::homePath() + QStringLiteral("/.config/autostart");
}

QString EntryPath() { return Folder() + QStringLiteral("/Vexil.desktop"); }

QString EntryText(const QString& executable) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Quillet\n"
             "Exec=%1\n"
             "Icon=quillet\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(ExecValue(executable));
}

bool Write(const QString& executable) {
  if (!QDir().mkpath(Folder())) return false;
  QSaveFile file(EntryPath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(EntryText(executable).toUtf8());
  return file.commit();
}

bool Remove() { return QFile::remove(EntryPath()); }

}  // namespace quillet::autostart
