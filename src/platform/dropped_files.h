#pragma once
// Files dropped on a window from the desktop's file manager.

#include <QMimeData>
#include <QString>
#include <QUrl>

namespace quillet {

// The path of the first local file among the dropped data; empty when there is none.
inline QString FirstLocalFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace quillet
