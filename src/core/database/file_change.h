#pragma once
// One change to a database file by a program that opens the file for that change
// alone (quillet-cli): the file's write lock is held from the read to the moment the
// new file has replaced the old one, so that such programs take turns; and the file
// is checked before the write, for a program that writes it without the lock (a
// file-sync tool bringing another device's version). When the file changed, the
// whole change is made once more from a fresh read; when it changed again, nothing
// is written.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "database/password_database.h"
#include "fs/file_lock.h"

namespace quillet {

enum class ChangeStatus {
  kDone,          // the change was made, and saved when it changed anything
  kRefused,       // the change refused itself (a record it needs is not there, ...)
  kBusy,          // another process held the write lock for the whole wait
  kOpenFailed,    // the file did not open with the key, or its lock file is not a
                  // plain file of the user's (kLockRefused): `message` says why
  kSaveFailed,    // the save failed (`message`); the file is the version it was
  kKeptChanging,  // another program wrote the file during both tries
};

// A change to a freshly opened database: finds what it needs in the lists (saying so
// when it is not there) and makes its change, which saves. It returns the save's
// message (0 when nothing needed saving), or nullopt when it refused.
using DatabaseChange = std::function<std::optional<int>(PswDatabase&)>;

struct ChangeOutcome {
  ChangeStatus status = ChangeStatus::kDone;
  int message = database_message::kNone;  // for kOpenFailed and kSaveFailed
  bool retried = false;                   // the file changed under the first try
};

// Makes `change` on the database file at `path`, opened with `keyText`, under the
// file's write lock (waiting up to `lockWait` for another writer). `change` runs a
// second time, on a fresh read, when the file changed between the read and the
// save, so it must read no input of its own.
// Nothing but the change's own save writes the file; a refused, failed or
// interrupted change leaves it as it was.
ChangeOutcome ChangeDatabaseFile(const std::string& path, const SecureString& keyText, const DatabaseChange& change,
                                 std::chrono::milliseconds lockWait = fs::kDefaultLockWait);

}  // namespace quillet
