// Files dropped on the window are opened like the "打开文件" command, without its file
// dialog.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"

namespace quillet {
namespace {

QString FirstLocalFile(const QMimeData* data) {
  if (data == nullptr) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainDlg::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  OnDropFiles(path);
}

void CMainDlg::OnDropFiles(const QString& path) {
  pendingFilePath_ = path;
  OnCommand(command::kFileOpen);
}

}  // namespace quillet
