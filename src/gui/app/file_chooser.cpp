#include "app/file_chooser.h"

#include "app/string_ids.h"
#include "ui_services.h"

#include "user_folders.h"

namespace quillet {

QString DirectoryPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }
QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

FileChooser::FileChooser(const ResourceSet& resources, UiServices& ui, QWidget* window)
    : res_(resources), ui_(ui), window_(window), rememberedFolder_(UserDocumentsFolder()), defaultFileName_(QStringLiteral("password.psw")) {}

QString FileChooser::SelectFile(bool inRememberedFolder, bool updateFolder, bool databaseFilter) {
  const QString path = SelectFileWithFilter(inRememberedFolder, updateFolder, defaultFileName_,
                                            databaseFilter ? kDatabaseFilter : kAllFilesFilter);
  if (!path.isEmpty()) defaultFileName_ = FileNamePart(path);
  return path;
}

QString FileChooser::SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName,
                                          const QString& filter) {
  FileRequest request;
  request.title = res_.String(string_id::kFileDialogTitle);
  request.folder = inRememberedFolder ? rememberedFolder_ : UserDocumentsFolder();
  request.fileName = fileName;
  request.filter = filter;
  const QString path = ui_.SelectFile(window_, request);
  if (!path.isEmpty() && inRememberedFolder && updateFolder) rememberedFolder_ = DirectoryPart(path);
  return path;
}

}  // namespace quillet
