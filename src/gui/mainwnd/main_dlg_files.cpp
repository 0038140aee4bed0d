// The database's lifecycle: at most one database is open, and it is open exactly
// while the model holds a file path. New, open (from the file dialog, a drop, the
// command line or the start-up setting), close and change password; every change is
// written at once, so nothing ever waits to be saved. The tree is emptied together
// with the lists, so that no item outlives its record.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>

#include "app/file_paths.h"
#include "dialogs/database_password_prompt.h"
#include "dialogs/dlg_password.h"
#include "html_view.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "settings/settings.h"
#include "ui_services.h"
#include "user_folders.h"

namespace quillet {
namespace {

// A path's folder with its final "/", and its file name after it. The whole path is
// split, however long it is.
QString DirectoryPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }
QString FileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

void CMainDlg::RegisterFileCommands() {
  commands_[command::kFileOpen] = [this] { OnFileOpen(); };
  commands_[command::kFileClose] = [this] { OnFileClose(); };
  commands_[command::kFileNew] = [this] { OnFileNew(); };
  commands_[command::kChangePassword] = [this] { OnChangePassword(); };
}

QString CMainDlg::CurrentFilePath() const { return QFile::decodeName(QByteArray::fromStdString(db_.Path())); }

// ---- Saving and loading ------------------------------------------------------------

bool CMainDlg::ShowDatabaseMessage(int message) {
  if (message == database_message::kNone) return true;
  ui_.MessageBox(this, message, res_.String(message));
  return false;
}

bool CMainDlg::SaveDatabase() {
  int message = database_message::kNone;
  {
    WaitCursor wait(ui_);
    message = db_.SaveDatabase();
  }
  return ShowDatabaseMessage(message);
}

bool CMainDlg::LoadDatabase(std::string path, SecureString keyText) {
  OnHideAccounts();
  EmptyTree();
  int& message = loadMessage_;
  {
    WaitCursor wait(ui_);
    message = db_.Open(std::move(path), std::move(keyText));
  }
  // A failed load leaves nothing open: the database that was open before is gone
  // too, and what a wrong password may have decoded is never kept.
  if (!ShowDatabaseMessage(message)) {
    OnFileClose();
    return false;
  }
  FillTree();
  ShowOpenState(true);
  return true;
}

// ---- File dialogs -------------------------------------------------------------------

QString CMainDlg::SelectFile(bool inRememberedFolder, bool updateFolder, bool databaseFilter) {
  const QString path = SelectFileWithFilter(inRememberedFolder, updateFolder, defaultFileName_,
                                            databaseFilter ? kDatabaseFilter : kAllFilesFilter);
  if (!path.isEmpty()) defaultFileName_ = FileNamePart(path);
  return path;
}

QString CMainDlg::SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName,
                                       const QString& filter, bool save) {
  FileRequest request;
  request.title = res_.String(10035);
  request.folder = inRememberedFolder ? rememberedFolder_ : UserDocumentsFolder();
  request.fileName = fileName;
  request.filter = filter;
  request.save = save;
  const QString path = ui_.SelectFile(this, request);
  if (!path.isEmpty() && inRememberedFolder && updateFolder) {
    rememberedFolder_ = DirectoryPart(path);
    CSettings().SetLastFolder(ToFileSystem(rememberedFolder_));
  }
  return path;
}

// ---- Commands -----------------------------------------------------------------------

// A name without a dot gets ".psw". Choosing a file that exists asks before it is
// replaced; Cancel goes back to the file dialog. The database that is open stays
// open until the new password is confirmed.
void CMainDlg::OnFileNew() {
  QString path;
  while (true) {
    defaultFileName_.clear();
    path = SelectFile(true, true, true);
    if (path.isEmpty()) return;
    if (!FileNamePart(path).contains(QLatin1Char('.'))) {
      path += QStringLiteral(".psw");
      defaultFileName_ += QStringLiteral(".psw");
    }
    if (!QFileInfo::exists(path) || ui_.AskOkCancel(this, 10066, res_.String(10066))) break;
  }

  CDlgPassword dialog(res_, ui_, CDlgPassword::kNewPassword, res_.String(10010), this);
  if (dialog.exec() != QDialog::Accepted) return;

  OnFileClose();
  int message = database_message::kNone;
  {
    WaitCursor wait(ui_);
    message = db_.Create(ToFileSystem(path), dialog.Password());
  }
  // Open even when that first save failed: its message is shown, and the next
  // change tries again.
  ShowDatabaseMessage(message);
  ShowOpenState(true);
}

// A pending path (a drop, the command line) is taken instead of asking for a file.
// Cancelling the password leaves the open database as it is.
void CMainDlg::OnFileOpen() {
  QString path;
  if (!pendingFilePath_.isEmpty()) {
    path = pendingFilePath_;
    pendingFilePath_.clear();
  } else {
    path = SelectFile(true, true, true);
    if (path.isEmpty()) return;
  }
  OpenWithPassword(path);
}

void CMainDlg::OnOpenAtStart() {
  const std::string path = CSettings().GetPwFile();
  if (path.empty()) return;
  OpenWithPassword(QFile::decodeName(QByteArray::fromStdString(path)));
}

void CMainDlg::OpenWithPassword(const QString& path) {
  AskPasswordAndOpen(res_, ui_, this, path, [this, &path](const SecureString& keyText) {
    LoadDatabase(ToFileSystem(path), keyText);
    return loadMessage_;
  });
}

// The edit history stays: it belongs to the run, not to the database.
void CMainDlg::OnFileClose() {
  HideSearchBar();
  OnHideAccounts();
  EmptyTree();
  db_.Close();
  ShowOpenState(false);
}

void CMainDlg::OnChangePassword() {
  if (!IsDatabaseOpen()) {
    ui_.MessageBox(this, database_message::kNoDatabaseOpen, res_.String(database_message::kNoDatabaseOpen));
    return;
  }
  CDlgPassword dialog(res_, ui_, CDlgPassword::kChange, res_.String(10014), this);
  dialog.SetExpectedOldPassword(db_.KeyText());
  if (dialog.exec() != QDialog::Accepted) return;
  // After a failed save the new password stays in use: the next change writes the
  // file under it.
  int message = database_message::kNone;
  {
    WaitCursor wait(ui_);
    message = db_.ChangePassword(dialog.Password());
  }
  ShowDatabaseMessage(message);
}

// ---- Window state ---------------------------------------------------------------------

void CMainDlg::ShowOpenState(bool open) {
  GreyBarItem(kBarEdit, !open);
  GreyBarItem(kBarClose, !open);
  if (!open) {
    GreyBarItem(kBarUp, true);
    GreyBarItem(kBarDown, true);
  }
  helpPanel_->setVisible(!open);
  tree_->setVisible(open);
}

// ---- Dropped files and the command line ---------------------------------------------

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

// The user asked for this file: the start-up database, if any, is not opened too.
void CMainDlg::OpenFromCommandLine(const QString& path) {
  KillTimer(kOpenAtStartTimer);
  QTimer::singleShot(0, this, [this, path] { OnDropFiles(path); });
}

}  // namespace quillet
