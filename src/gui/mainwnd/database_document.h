#pragma once
// The open database: at most one, open exactly while the model holds a file path.
// Opening, creating, closing and re-keying it, each under the wait cursor and with
// its message; the model's operations (which save as they change the lists) run
// under the wait cursor through Saving.
//
// Other programs may write the file while it is open (quillet-cli, a second window,
// a file-sync tool): every save first makes sure, under the file's write lock, that
// the file is still the version the window read or wrote, and writes nothing over
// another version. Each change is therefore handed over with a copy of itself that
// finds its records by name and position (database/repeatable_changes.h); when the
// file changed, it is read again and the change made once more on what it holds
// (database/unsaved_changes.h). The listener rebuilds the view around the lists read
// afresh, and closes the database when the file no longer opens with its password.

#include <QString>

#include <chrono>
#include <string>
#include <utility>

#include "database/edit_undo.h"
#include "database/password_database.h"
#include "database/unsaved_changes.h"
#include "mainwnd/window_context.h"

namespace quillet {

// Who follows the open database's file for the window (mainwnd/file_follower.h).
class DocumentListener {
 public:
  virtual ~DocumentListener() = default;
  // A database was opened or created, or the open one closed.
  virtual void PathChanged() = 0;
  // The lists may be read again from the file next: the last moment at which the
  // view's records are valid.
  virtual void BeforeCatchUp() = 0;
  // The outcome of bringing the lists and the file together; its message is for
  // the listener to show.
  virtual void CaughtUp(const CatchUpResult& result) = 0;
};

class DatabaseDocument {
 public:
  // How long a save waits for another program's write lock before it says the file
  // is busy; the window stays unresponsive meanwhile.
  static constexpr std::chrono::milliseconds kLockWait{3000};

  explicit DatabaseDocument(const WindowContext& context);
  ~DatabaseDocument() { db_.Close(); }
  DatabaseDocument(const DatabaseDocument&) = delete;
  DatabaseDocument& operator=(const DatabaseDocument&) = delete;

  PswDatabase& Database() { return db_; }
  const PswDatabase& Database() const { return db_; }
  bool IsOpen() const { return db_.IsOpen(); }
  // The open database's path (empty while none is open).
  QString FilePath() const;

  // Runs `operation` on the database under the wait cursor and gives its result.
  template <class Operation>
  auto Saving(Operation operation) {
    WaitCursor wait(context_.ui);
    return operation(db_);
  }

  // Shows the message of a database operation (a database_message ID) in a message
  // box; true for 0, which shows nothing.
  bool ShowMessage(int message) const;
  // After a change made through Saving whose save gave `message`: on 0 all is in
  // the file; otherwise `again` is kept as unsaved, and when the file changed under
  // the save it is read again and the change made once more and saved. Messages go
  // through the listener (or ShowMessage without one). False when anything is left
  // unsaved or the database was closed.
  bool Settle(int message, DatabaseChange again);
  // Settle for a change that "撤销" can take back with `step`; the step is kept unless
  // the change was refused when it was made again on another program's version, or
  // the database closed.
  void Settle(int message, DatabaseChange again, EditStep step);
  // Settle for a step of "撤销" or "重做" itself: true when it went through (saved, or
  // kept unsaved) and the database is still open; false when it was refused on
  // another program's version or the database closed.
  bool SettleStep(int message, DatabaseChange again);
  // The steps "撤销" and "重做" take: this opening's changes, dropped when the database
  // closes (a lock closes it) or another one opens.
  EditUndo& Steps() { return steps_; }
  // Brings the lists up to the file when another program wrote it (the watcher
  // saw a change); nothing when the file is the version the window knows.
  CatchUpResult CatchUp();
  // Reads the file again after a save found another program's version, for an
  // operation that took its change back instead of leaving it unsaved (the import);
  // the listener follows as for Settle. True when the lists are now that version.
  bool ReadAgain();
  // A save outside Settle (the import's) wrote the lists: nothing is unsaved any more.
  void Saved() { unsaved_.Clear(); }
  bool HasUnsavedChanges() const { return !unsaved_.Empty(); }
  void SetListener(DocumentListener* listener) { listener_ = listener; }
  // Writes the lists to the open database's file; false, after its message, when
  // that fails or no database is open. The lists stay as they are either way.
  bool Save();
  // Opens `path` (bytes of the file system's own encoding) with `keyText` in place of
  // whatever is open; the database message of the attempt, shown unless it is 0. A
  // failed open leaves the model without a database.
  int Open(std::string path, SecureString keyText);
  // Creates the database at `path` and keeps it open, also when its first save
  // failed: the message is shown, and the next change tries again.
  void Create(std::string path, SecureString keyText);
  // Re-keys the open database. After a failed save (its message shown) the new key
  // text stays in use: the next change writes the file under it.
  void ChangeKey(SecureString keyText);
  void Close();

 private:
  void PathChanged();

  WindowContext context_;
  PswDatabase db_;
  UnsavedChanges unsaved_;
  EditUndo steps_;
  DocumentListener* listener_ = nullptr;
};

}  // namespace quillet
