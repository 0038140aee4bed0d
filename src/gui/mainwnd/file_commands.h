#pragma once
// The database's lifecycle as the window shows it: new, open (from the file dialog,
// a drop, the command line or the start-up setting), close and change password;
// every change is written at once, so nothing ever waits to be saved. The tree is
// emptied together with the lists, so that no item outlives its record. While no
// database is open the help panel lies in the tree's place and the bar's "编辑",
// "关闭", "上移" and "下移" are grey. Closing takes back a secret copied to the
// clipboard. The lock closes the database too and leaves its path for the next
// "打开文件".

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

#include "mainwnd/conflict_copy_offer.h"
#include "mainwnd/format_upgrade_offer.h"
#include "mainwnd/merge_command.h"
#include "mainwnd/window_context.h"
#include "secure/wipe.h"

class QAction;

namespace quillet {

class ClipboardClearer;
class CommandRegistry;
class DatabaseDocument;
class DetailPanel;
class FileChooser;
class MainMenus;
class SearchCommands;
class TreeController;

class FileCommands : public QObject {
 public:
  FileCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel,
               FileChooser& chooser, MainMenus& menus, SearchCommands& search, ClipboardClearer& clearer,
               QWidget* helpPanel);

  void Register(CommandRegistry& commands);

  void OnFileNew();
  void OnFileOpen();
  void OnFileClose();
  void OnChangePassword();
  // "合并…": another copy of the open database merged into it.
  void OnMerge() { merge_.OnMerge(); }
  // Offers to merge the conflict copies of the open database that a file-sync tool
  // left in its folder, each once.
  void OfferConflictCopies() { conflictOffer_.Offer(); }
  // "锁定": the dialogs that act on the database end as Cancel would (the file tools,
  // and what stacks on them, go on), the database closes as "关闭文件" closes it, and
  // the next "打开文件" asks for this file's password. Nothing is written: every change
  // is in the file already. Nothing happens while no database is open.
  void Lock();
  // The file the next "打开文件" asks for, after a lock; empty otherwise.
  const QString& LockedPath() const { return lockedPath_; }
  // Who shows that a database is locked: called with its path at the lock, and with
  // an empty one once a database is open again.
  void SetLockedView(std::function<void(const QString& lockedPath)> view) { lockedView_ = std::move(view); }
  // Opens `path` (bytes of the file system's own encoding) with `keyText` in place of
  // whatever is open, and shows it; false, after the message, leaves no database open.
  bool LoadDatabase(std::string path, SecureString keyText) { return Load(std::move(path), std::move(keyText)) == 0; }
  // Asks for the password of `path` (again after a wrong one) and opens it.
  void OpenWithPassword(const QString& path);
  // The window's two states: the tree with bar items "编辑" and "关闭" enabled while a
  // database is open; the help panel in the tree's place and those two, "上移" and
  // "下移" grey while none is.
  void ShowOpenState(bool open);

  // The recent databases, newest first, after the items of "文件", and the item that
  // empties their list; one that is no longer there is grey. Done each time the
  // popup opens.
  void ShowRecentFiles();
  // Opens recent database `index` (asking for its password); one that is gone leaves
  // the list.
  void OnRecentFile(std::size_t index);

  // Arms the open-at-start timer: 200 ms from now, when the setting asks for it or a
  // language switch left a database to offer again.
  void StartOpenAtStartTimer();
  // A file dropped on the window: kept as the pending path, then opened through the
  // open command, which takes it instead of asking for a file.
  void OnDropFiles(const QString& path);
  // A file named on the command line: opened as a dropped file once the window runs,
  // in place of the start-up database.
  void OpenFromCommandLine(const QString& path);
  // The path a drop left for the open command.
  const QString& PendingFilePath() const { return pendingFilePath_; }

 private:
  // The first tick of the open-at-start timer: offers the database that was open
  // before a language switch; else asks for the password of the file named by
  // "PwFile" and opens it, when the setting asks for it and "PwFile" is not empty.
  void OnOpenAtStart();
  // LoadDatabase, giving the database message of the attempt.
  int Load(std::string path, SecureString keyText);
  void CloseDatabaseDialogs();

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  FileChooser& chooser_;
  MainMenus& menus_;
  SearchCommands& search_;
  ClipboardClearer& clearer_;
  FormatUpgradeOffer upgradeOffer_{context_, document_};
  MergeCommand merge_{context_, document_, tree_, panel_, chooser_};
  ConflictCopyOffer conflictOffer_{context_, document_, merge_};
  QWidget* helpPanel_;
  QString pendingFilePath_;
  QString lockedPath_;
  std::function<void(const QString&)> lockedView_;
  bool lockedShown_ = false;  // the view was told of a lock and not yet of an open database
  QTimer openAtStart_;
  std::string reopenPath_;  // taken from the settings at start-up
  const CommandRegistry* commands_ = nullptr;
  QList<QAction*> recentItems_;  // the recent databases' items in "文件", with their separators
};

}  // namespace quillet
