#include "mainwnd/file_follower.h"

#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "app/string_ids.h"
#include "app/write_failure_texts.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/file_commands.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/view_commands.h"

namespace quillet {

FileFollower::FileFollower(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel, FileCommands& files, ViewCommands& view)
    : QObject(&context.window),
      context_(context),
      document_(document),
      tree_(tree),
      panel_(panel),
      files_(files),
      view_(view),
      watcher_(new QFileSystemWatcher(this)) {
  settle_.setSingleShot(true);
  titleNote_.setSingleShot(true);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileFollower::OnSignOfChange);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileFollower::OnSignOfChange);
  connect(&settle_, &QTimer::timeout, this, &FileFollower::LookAtFile);
  connect(&titleNote_, &QTimer::timeout, this,
          [this] { view_.SetTitleNote(ViewCommands::TitleNote::kReloaded, QString()); });
  document_.SetListener(this);
}

FileFollower::~FileFollower() { document_.SetListener(nullptr); }

QStringList FileFollower::WatchedPaths() const { return watcher_->directories() + watcher_->files(); }

void FileFollower::PathChanged() {
  settle_.stop();
  const QStringList watched = WatchedPaths();
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  Watch();
}

// A file replaced by a rename is no longer watched under its name: it is added
// again each time, and the folder's change signal covers the moment between.
void FileFollower::Watch() {
  if (!document_.IsOpen()) return;
  const QString path = document_.FilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!watcher_->directories().contains(folder)) watcher_->addPath(folder);
  if (!watcher_->files().contains(path) && QFileInfo::exists(path)) watcher_->addPath(path);
}

void FileFollower::OnSignOfChange() { settle_.start(kSettleMs); }

void FileFollower::LookAtFile() {
  if (!document_.IsOpen()) return;
  Watch();
  // A dialog or message box may belong to a command that holds records of the
  // lists as they are: the file is looked at again once it is gone. The window is
  // itself a dialog run modally, at the bottom of the stack: it does not count.
  const QWidget* modal = QApplication::activeModalWidget();
  if ((modal != nullptr && modal != context_.window.window()) || QApplication::activePopupWidget() != nullptr) {
    settle_.start(kSettleMs);
    return;
  }
  const CatchUpResult result = document_.CatchUp();
  // The writer still holds the file: its change is taken in once it lets go.
  if (result.message == database_message::kFileBusy && !result.reloaded) {
    settle_.start(kSettleMs);
    return;
  }
  CaughtUp(result);
  // A file-sync tool may have left a conflict copy beside the file.
  if (document_.IsOpen()) files_.OfferConflictCopies();
}

void FileFollower::BeforeCatchUp() { selection_ = KeptSelection(tree_, document_.Database()); }

void FileFollower::CaughtUp(const CatchUpResult& result) {
  if (result.message == database_message::kNoLongerOpens) {
    files_.OnFileClose();
    context_.Tell(result.message, DatabaseMessageText(context_.res, result.message) + QLatin1Char('\n') +
                                      context_.res.String(string_id::kDatabaseClosed));
    return;
  }
  if (result.reloaded) {
    const PswDatabase& db = document_.Database();
    tree_.Fill(db.Categories());
    panel_.Clear();
    selection_.SelectAgain(tree_, db);
    ShowTitleNote();
  }
  if (result.refused != 0) context_.Tell(string_id::kChangeRefusedOnReload);
  document_.ShowMessage(result.message);
}

void FileFollower::ShowTitleNote() {
  view_.SetTitleNote(ViewCommands::TitleNote::kReloaded,
                     QStringLiteral(" - ") + context_.res.String(string_id::kReloadedTitleNote));
  titleNote_.start(kTitleNoteMs);
}

}  // namespace quillet
