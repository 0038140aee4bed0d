#include "mainwnd/file_commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>

#include <utility>

#include "app/string_ids.h"
#include "app/file_chooser.h"
#include "app/file_paths.h"
#include "clipboard_clearer.h"
#include "dialogs/database_password_prompt.h"
#include "dialogs/dlg_password.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/main_menus.h"
#include "mainwnd/search_commands.h"
#include "mainwnd/tree_controller.h"
#include "settings/settings.h"
#include "tools/dlg_file_crypt.h"
#include "tools/dlg_md5.h"

namespace quillet {

FileCommands::FileCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel, FileChooser& chooser, MainMenus& menus, SearchCommands& search,
                           ClipboardClearer& clearer, QWidget* helpPanel)
    : QObject(&context.window),
      context_(context),
      document_(document),
      tree_(tree),
      panel_(panel),
      chooser_(chooser),
      menus_(menus),
      search_(search),
      clearer_(clearer),
      helpPanel_(helpPanel) {
  // The timer fires once: it is stopped before its handler runs.
  openAtStart_.setSingleShot(true);
  connect(&openAtStart_, &QTimer::timeout, this, &FileCommands::OnOpenAtStart);
}

void FileCommands::Register(CommandRegistry& commands) {
  const auto open = [this] { return document_.IsOpen(); };
  commands.Add(command::kFileOpen, [this] { OnFileOpen(); });
  commands.Add(
      command::kFileClose, [this] { OnFileClose(); }, open);
  commands.Add(command::kFileNew, [this] { OnFileNew(); });
  commands.Add(
      command::kChangePassword, [this] { OnChangePassword(); }, open);
  commands.Add(
      command::kLock, [this] { Lock(); }, open);
}

int FileCommands::Load(std::string path, SecureString keyText) {
  if (document_.IsOpen()) clearer_.ClearNow();
  panel_.Clear();
  tree_.Empty();
  const int message = document_.Open(std::move(path), std::move(keyText));
  // A failed load leaves nothing open: the database that was open before is gone
  // too, and what a wrong password may have decoded is never kept.
  if (message != database_message::kNone) {
    OnFileClose();
    return message;
  }
  tree_.Fill(document_.Database().Categories());
  ShowOpenState(true);
  lockedPath_.clear();
  return message;
}

// A name without a dot gets ".psw". Choosing a file that exists asks before it is
// replaced; Cancel goes back to the file dialog. The database that is open stays
// open until the new password is confirmed.
void FileCommands::OnFileNew() {
  QString path;
  while (true) {
    chooser_.SetDefaultFileName({});
    path = chooser_.SelectFile(true, true, true);
    if (path.isEmpty()) return;
    if (!FileNamePart(path).contains(QLatin1Char('.'))) {
      path += QStringLiteral(".psw");
      chooser_.SetDefaultFileName(chooser_.DefaultFileName() + QStringLiteral(".psw"));
    }
    if (!QFileInfo::exists(path) || context_.ui.AskOkCancel(&context_.window, string_id::kReplaceDatabaseQuestion,
                                                            context_.res.String(string_id::kReplaceDatabaseQuestion)))
      break;
  }

  CDlgPassword dialog(context_.res, context_.ui, CDlgPassword::kNewPassword,
                      context_.res.String(string_id::kNewFilePassword), &context_.window);
  if (dialog.exec() != QDialog::Accepted) return;

  OnFileClose();
  document_.Create(ToFileSystem(path), dialog.Password());
  ShowOpenState(true);
  lockedPath_.clear();
}

// A pending path (a drop, the command line), else the file of the last lock, is
// taken instead of asking for a file; a lock's file is asked for once, so that after
// a cancelled password the next "打开文件" shows the file dialog. Cancelling the
// password leaves the open database as it is.
void FileCommands::OnFileOpen() {
  QString path;
  if (!pendingFilePath_.isEmpty()) {
    path = pendingFilePath_;
    pendingFilePath_.clear();
  } else if (!lockedPath_.isEmpty()) {
    path = std::exchange(lockedPath_, QString());
  } else {
    path = chooser_.SelectFile(true, true, true);
    if (path.isEmpty()) return;
  }
  OpenWithPassword(path);
}

void FileCommands::StartOpenAtStartTimer() {
  if (CSettings().GetOpenPwFile() != 0) openAtStart_.start(200);
}

void FileCommands::OnOpenAtStart() {
  const std::string path = CSettings().GetPwFile();
  if (path.empty()) return;
  OpenWithPassword(QFile::decodeName(QByteArray::fromStdString(path)));
}

void FileCommands::OpenWithPassword(const QString& path) {
  AskPasswordAndOpen(context_.res, context_.ui, &context_.window, path,
                     [this, &path](const SecureString& keyText) { return Load(ToFileSystem(path), keyText); });
}

// The edit history stays: it belongs to the run, not to the database.
void FileCommands::OnFileClose() {
  clearer_.ClearNow();
  search_.HideSearchBar();
  panel_.Clear();
  tree_.Empty();
  document_.Close();
  ShowOpenState(false);
}

void FileCommands::Lock() {
  if (!document_.IsOpen()) return;
  CloseDatabaseDialogs();
  const QString path = document_.FilePath();
  OnFileClose();
  lockedPath_ = path;
}

// Every modal dialog (message boxes and file dialogs included) is rejected, but a
// file tool's and those stacked on one. Their handlers see Cancel when their event
// loops return, after the database is closed, and end there.
void FileCommands::CloseDatabaseDialogs() {
  const auto belongsToTool = [](const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
      if (qobject_cast<const CDlgFileCrypt*>(widget) != nullptr || qobject_cast<const CDlgMd5*>(widget) != nullptr)
        return true;
    }
    return false;
  };
  QList<QPointer<QDialog>> open;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog == nullptr || dialog == &context_.window || !dialog->isVisible() || !dialog->isModal()) continue;
    if (!belongsToTool(dialog)) open << dialog;
  }
  for (const QPointer<QDialog>& dialog : open) {
    if (dialog != nullptr) dialog->reject();
  }
}

void FileCommands::OnChangePassword() {
  if (!document_.IsOpen()) {
    context_.Tell(database_message::kNoDatabaseOpen);
    return;
  }
  CDlgPassword dialog(context_.res, context_.ui, CDlgPassword::kChange,
                      context_.res.String(string_id::kChangeFilePassword), &context_.window);
  dialog.SetExpectedOldPassword(document_.Database().KeyText());
  if (dialog.exec() != QDialog::Accepted) return;
  document_.ChangeKey(dialog.Password());
}

void FileCommands::ShowOpenState(bool open) {
  menus_.GreyBarItem(MainMenus::kBarEdit, !open);
  menus_.GreyBarItem(MainMenus::kBarClose, !open);
  if (!open) {
    menus_.GreyBarItem(MainMenus::kBarUp, true);
    menus_.GreyBarItem(MainMenus::kBarDown, true);
  }
  helpPanel_->setVisible(!open);
  tree_.Widget()->setVisible(open);
}

void FileCommands::OnDropFiles(const QString& path) {
  pendingFilePath_ = path;
  OnFileOpen();
}

// The user asked for this file: the start-up database, if any, is not opened too.
void FileCommands::OpenFromCommandLine(const QString& path) {
  openAtStart_.stop();
  QTimer::singleShot(0, this, [this, path] { OnDropFiles(path); });
}

}  // namespace quillet
