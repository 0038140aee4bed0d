#pragma once
// The changes a program that keeps a database open (the window) has made to its
// lists and not yet got into the file, and how they get there when another program
// wrote the file meanwhile. The lists are saved with a guard (kLockedUnchangedFile),
// so a save never writes over another program's version: it says kChangedOnDisk
// instead. The file is then read again and every unsaved change made once more on
// what it holds now, by name and position (database/repeatable_changes.h), and
// saved. A change whose record is gone from the new version is refused, and is
// dropped; the others are kept.
//
// A change stays unsaved while its save fails for any other reason (the file busy,
// a write error): the lists hold it, and the next save, or the next catch-up with
// the file, writes it.

#include <cstddef>
#include <vector>

#include "database/file_change.h"

namespace quillet {

struct CatchUpResult {
  // The message to show: 0, kNoLongerOpens (the database must be closed; nothing
  // was written), or the message of the failed reload or save (the changes stay
  // unsaved).
  int message = database_message::kNone;
  // The lists were read again from the file: no record pointer from before is
  // valid any more.
  bool reloaded = false;
  // Changes refused because their records are gone from the file (now dropped).
  std::size_t refused = 0;
};

class UnsavedChanges {
 public:
  // How often the file is read again when it keeps changing under the save.
  static constexpr int kTries = 3;

  // `change` was just made on `db`, and its save gave `message`. On 0 nothing is
  // unsaved any more; on kChangedOnDisk the file is read again and every unsaved
  // change made on it (CatchUp); on any other failure the change is kept.
  CatchUpResult Settle(PswDatabase& db, int message, DatabaseChange change);
  // The file may have been written by another program: when it is another version
  // than the one `db` read or wrote, it is read again and the unsaved changes, if
  // any, are made on it and saved.
  CatchUpResult CatchUp(PswDatabase& db);

  bool Empty() const noexcept { return changes_.empty(); }
  std::size_t Count() const noexcept { return changes_.size(); }
  // The database was closed or another one opened: the changes belong to nothing.
  void Clear() noexcept { changes_.clear(); }

 private:
  CatchUpResult ReloadAndRedo(PswDatabase& db);

  std::vector<DatabaseChange> changes_;
};

}  // namespace quillet
