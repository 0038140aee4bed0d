/*
 * Runs the file dialog for the windows through UiServices. It keeps a remembered folder, which
 * starts from the settings and is written back to them, and a default file name. It also turns the
 * string table's filters into the form that FileRequest takes.
 */
#include "app/file_chooser.h"

#include "app/string_ids.h"
#include "ui_services.h"

#include <QFile>
#include <QFileInfo>

#include "app/file_paths.h"
#include "settings/settings.h"
#include "user_folders.h"

namespace quillet {

// With no "/" in the path, the folder part is empty and the file name part is the whole path; for
// "/home/a/x.psw" they are "/home/a/" and "x.psw".
QString DirectoryPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }
QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

FileChooser::FileChooser(const ResourceSet& resources, UiServices& ui, QWidget* window)
    : res_(resources), ui_(ui), window_(window), defaultFileName_(QStringLiteral("password.psw")) {
  const QString lastFolder = QFile::decodeName(QByteArray::fromStdString(CSettings().GetLastFolder()));
  // The folder from the last run is used only when it is set and is still a folder.
  rememberedFolder_ = !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : UserDocumentsFolder();
}

QString FileChooser::SelectFile(bool inRememberedFolder, bool updateFolder, bool databaseFilter) {
  const QString path = SelectFileWithFilter(inRememberedFolder, updateFolder, defaultFileName_,
                                            databaseFilter ? Filter::kDatabase : Filter::kAllFiles);
  if (!path.isEmpty()) defaultFileName_ = FileNamePart(path);
  return path;
}

QString FileChooser::FilterText(Filter filter) const {
  QString text;
  // For "Data (*.psw *.bak);;All (*)" this gives "Data (*.psw *.bak)|*.psw;*.bak|All (*)|*|". An
  // entry without a "(...)" pair is skipped.
  for (const QString& entry : res_.String(static_cast<int>(filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) continue;
    const QStringList patterns = entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    text += entry.trimmed() + QLatin1Char('|') + patterns.join(QLatin1Char(';')) + QLatin1Char('|');
  }
  return text;
}

QString FileChooser::SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName,
                                          Filter filter, bool save) {
  FileRequest request;
  request.title = res_.String(string_id::kFileDialogTitle);
  request.folder = inRememberedFolder ? rememberedFolder_ : UserDocumentsFolder();
  request.fileName = fileName;
  request.filter = FilterText(filter);
  request.save = save;
  const QString path = ui_.SelectFile(window_, request);
  // The folder is remembered and stored only when the dialog started in it and the caller asked
  // for the update.
  if (!path.isEmpty() && inRememberedFolder && updateFolder) {
    rememberedFolder_ = DirectoryPart(path);
    CSettings().SetLastFolder(ToFileSystem(rememberedFolder_));
  }
  return path;
}

}  // namespace quillet
