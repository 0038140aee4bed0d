#include "mainwnd/file_commands.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "app/string_ids.h"
#include "app/file_chooser.h"
#include "app/file_paths.h"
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

namespace quillet {

FileCommands::FileCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel, FileChooser& chooser, MainMenus& menus, SearchCommands& search,
                           QWidget* helpPanel)
    : QObject(&context.window),
      context_(context),
      document_(document),
      tree_(tree),
      panel_(panel),
      chooser_(chooser),
      menus_(menus),
      search_(search),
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
}

int FileCommands::Load(std::string path, SecureString keyText) {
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
}

// A pending path (a drop, the command line) is taken instead of asking for a file.
// Cancelling the password leaves the open database as it is.
void FileCommands::OnFileOpen() {
  QString path;
  if (!pendingFilePath_.isEmpty()) {
    path = pendingFilePath_;
    pendingFilePath_.clear();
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
  search_.HideSearchBar();
  panel_.Clear();
  tree_.Empty();
  document_.Close();
  ShowOpenState(false);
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
