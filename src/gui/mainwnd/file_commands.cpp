#include "mainwnd/file_commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QMenu>
#include <QTreeWidget>

#include <utility>

#include "app/string_ids.h"
#include "app/file_chooser.h"
#include "app/file_paths.h"
#include "clipboard_clearer.h"
#include "app/message_format.h"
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
  commands_ = &commands;
  const auto open = [this] { return document_.IsOpen(); };
  commands.Add(command::kFileOpen, [this] { OnFileOpen(); });
  commands.Add(
      command::kFileClose, [this] { OnFileClose(); }, open);
  commands.Add(command::kFileNew, [this] { OnFileNew(); });
  commands.Add(
      command::kChangePassword, [this] { OnChangePassword(); }, open);
  commands.Add(
      command::kLock, [this] { Lock(); }, open);
  commands.Add(
      command::kMerge, [this] { OnMerge(); }, open);
  for (int i = 0; i < command::kRecentFileCount; ++i)
    commands.Add(command::kRecentFile + i, [this, i] { OnRecentFile(static_cast<std::size_t>(i)); });
  commands.Add(command::kClearRecentFiles, [] { CSettings().SetRecentFiles({}); });
  connect(menus_.BarPopup(MainMenus::kBarFile), &QMenu::aboutToShow, this, &FileCommands::ShowRecentFiles);
  ShowRecentFiles();
}

// The recent databases follow the popup's own items after a separator, each with its
// number as mnemonic; one that is no longer there is grey. The clear item closes the
// list. The items of the last showing leave the menu at once and are deleted later:
// one of them may be the item whose command is running.
void FileCommands::ShowRecentFiles() {
  QMenu* menu = menus_.BarPopup(MainMenus::kBarFile);
  for (QAction* item : std::exchange(recentItems_, {})) {
    menu->removeAction(item);
    item->deleteLater();
  }
  const std::vector<std::string> paths = CSettings().GetRecentFiles();
  if (paths.empty()) return;
  auto add = [&](int command, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::number(command));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { commands_->Run(command); });
    recentItems_.append(action);
    return action;
  };
  recentItems_.append(menu->addSeparator());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(paths[i]));
    QString shown = path;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    add(command::kRecentFile + static_cast<int>(i), QStringLiteral("&%1 %2").arg(i + 1).arg(shown))
        ->setEnabled(QFileInfo::exists(path));
  }
  recentItems_.append(menu->addSeparator());
  add(command::kClearRecentFiles, context_.res.String(string_id::kClearRecentFiles));
}

// A database that is gone (since the menu opened) leaves the list, and the open
// attempt says it is not there. The menu shows the list anew when it next opens.
void FileCommands::OnRecentFile(std::size_t index) {
  std::vector<std::string> paths = CSettings().GetRecentFiles();
  if (index >= paths.size()) return;
  const QString path = QFile::decodeName(QByteArray::fromStdString(paths[index]));
  if (!QFileInfo::exists(path)) {
    paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(index));
    CSettings().SetRecentFiles(paths);
  }
  OpenWithPassword(path);
}

int FileCommands::Load(std::string path, SecureString keyText) {
  if (document_.IsOpen()) clearer_.ClearNow();
  panel_.Clear();
  tree_.Empty();
  const std::string opened = path;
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
  CSettings().AddRecentFile(opened);
  upgradeOffer_.AfterOpen();
  conflictOffer_.Offer();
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
  dialog.AskAboutWeakPassword();
  if (dialog.exec() != QDialog::Accepted) return;

  OnFileClose();
  document_.Create(ToFileSystem(path), dialog.Password());
  ShowOpenState(true);
  lockedPath_.clear();
  if (document_.IsOpen()) CSettings().AddRecentFile(ToFileSystem(path));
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
  reopenPath_ = CSettings().TakeReopenFile();
  if (!reopenPath_.empty() || CSettings().GetOpenPwFile() != 0) openAtStart_.start(200);
}

// The database that was open before a language switch is offered first; declined,
// the start goes on as any start.
void FileCommands::OnOpenAtStart() {
  if (!reopenPath_.empty()) {
    const QString reopen = QFile::decodeName(QByteArray::fromStdString(std::exchange(reopenPath_, {})));
    if (context_.ui.AskOkCancel(&context_.window, string_id::kReopenAfterLanguage,
                                FormatMessage(context_.res.String(string_id::kReopenAfterLanguage), {reopen}))) {
      OpenWithPassword(reopen);
      return;
    }
  }
  if (CSettings().GetOpenPwFile() == 0) return;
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
  lockedShown_ = true;
  if (lockedView_) lockedView_(path);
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
  dialog.AskAboutWeakPassword();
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
  if (open && std::exchange(lockedShown_, false) && lockedView_) lockedView_({});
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
