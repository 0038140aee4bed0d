#pragma once
// Follows the open database's file while other programs write it: a watcher on the
// file and its folder (a file-sync tool replaces the file by a rename, after which
// the watcher no longer knows the path), and the view around the lists when they
// are read again. A change seen on disk is taken in once the window is idle (no
// dialog open, no command running): the lists are read again with the selection
// kept by name and position, and the title says for a few seconds that the file
// was reloaded. A file that no longer opens with the password closes the database;
// nothing is ever written to it. A conflict copy that appears beside the file is
// offered for merging (mainwnd/conflict_copy_offer.h).

#include <QObject>
#include <QString>
#include <QTimer>

#include "mainwnd/database_document.h"
#include "mainwnd/kept_selection.h"
#include "mainwnd/window_context.h"

class QFileSystemWatcher;

namespace quillet {

class DetailPanel;
class FileCommands;
class TreeController;
class ViewCommands;

class FileFollower : public QObject, public DocumentListener {
 public:
  // How long after the last sign of a change the file is looked at (a writer may
  // touch it several times), and how long the title note stays.
  static constexpr int kSettleMs = 200;
  static constexpr int kTitleNoteMs = 5000;

  FileFollower(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel,
               FileCommands& files, ViewCommands& view);
  ~FileFollower() override;

  // DocumentListener
  void PathChanged() override;
  void BeforeCatchUp() override;
  void CaughtUp(const CatchUpResult& result) override;

  // The folder and file being watched (empty while no database is open).
  QStringList WatchedPaths() const;

 private:
  // The watcher saw something: look again once things have settled.
  void OnSignOfChange();
  // Takes in what another program wrote, unless a dialog or command is running.
  void LookAtFile();
  void Watch();
  void ShowTitleNote();

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  FileCommands& files_;
  ViewCommands& view_;
  QFileSystemWatcher* watcher_;
  QTimer settle_;
  QTimer titleNote_;
  // The selection as it was before the lists were read again.
  KeptSelection selection_;
};

}  // namespace quillet
