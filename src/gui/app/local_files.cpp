/*
 * Returns the first local file among dropped URLs, skipping other URLs, and gives paths in
 * file-system bytes.
 */
#include "app/local_files.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace quillet {

QString FirstLocalFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

std::string ToFileSystem(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace quillet
