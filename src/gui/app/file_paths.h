#pragma once
// Paths between the windows and the file system: the bytes the core takes, and the
// local files of a drop.

#include <QFile>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <string>

namespace quillet {

// Paths go to the core as the file system's bytes, never converted to the code page.
inline std::string ToFileSystem(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The local files among dropped data, in their order; other URLs are left out.
inline QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

// The first of them, or empty.
inline QString FirstLocalFile(const QMimeData* data) {
  const QStringList files = LocalFiles(data);
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace quillet
