#include "database/file_change.h"

#include <unistd.h>

#include <cerrno>

namespace quillet {
namespace {

// Puts back, once everything of the change is dropped, the cause of a failed read or
// write for the message that names it.
struct KeptCause {
  int value = 0;
  ~KeptCause() {
    if (value != 0) errno = value;
  }
};

}  // namespace

ChangeOutcome ChangeDatabaseFile(const std::string& path, const SecureString& keyText, const DatabaseChange& change,
                                 std::chrono::milliseconds lockWait) {
  // No lock where none can be taken (a folder that takes no lock file, for a file that
  // does not exist yet, or a file system without locks): the check before the write
  // still guards against writers that do not lock. A file that does not exist is not
  // opened either, so no lock file is left beside a mistyped name.
  KeptCause cause;
  fs::FileLock lock;
  const bool exists = ::access(path.c_str(), F_OK) == 0 || errno != ENOENT;
  switch (exists ? lock.Acquire(path, lockWait) : fs::FileLock::Result::kUnavailable) {
    case fs::FileLock::Result::kBusy:
      return {ChangeStatus::kBusy};
    case fs::FileLock::Result::kRefused:
      return {ChangeStatus::kOpenFailed, database_message::kLockRefused};
    default:
      break;
  }

  ChangeOutcome outcome;
  for (int attempt = 0; attempt < 2; ++attempt) {
    PswDatabase db;
    db.SetSaveGuard(SaveGuard::kUnchangedFile);
    if (const int message = db.Open(path, keyText); message != database_message::kNone) {
      cause.value = errno;
      outcome.status = ChangeStatus::kOpenFailed;
      outcome.message = message;
      return outcome;
    }
    const std::optional<int> message = change(db);
    if (!message) {
      outcome.status = ChangeStatus::kRefused;
      return outcome;
    }
    if (*message != database_message::kChangedOnDisk) {
      if (*message != database_message::kNone) cause.value = errno;
      outcome.status = *message == database_message::kNone ? ChangeStatus::kDone : ChangeStatus::kSaveFailed;
      outcome.message = *message;
      return outcome;
    }
    outcome.retried = true;
  }
  outcome.status = ChangeStatus::kKeptChanging;
  return outcome;
}

}  // namespace quillet
