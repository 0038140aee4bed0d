#include "database/unsaved_changes.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "fs/file_identity.h"

namespace quillet {

CatchUpResult UnsavedChanges::Settle(PswDatabase& db, int message, DatabaseChange change) {
  if (message == database_message::kNone) {
    changes_.clear();
    return {};
  }
  changes_.push_back(std::move(change));
  if (message != database_message::kChangedOnDisk) return {message};
  return ReloadAndRedo(db);
}

CatchUpResult UnsavedChanges::CatchUp(PswDatabase& db) {
  if (!db.IsOpen() || !db.DiskIdentity()) return {};
  // A file that is not there (yet) is left alone: a tool that replaces it may be
  // about to put its version in place, and the next look will see that.
  struct stat st {};
  if (::stat(db.Path().c_str(), &st) != 0) return {};
  if (fs::CompareWithFile(db.Path(), *db.DiskIdentity()) != fs::FileComparison::kChanged) return {};
  return ReloadAndRedo(db);
}

// Each unsaved change is made again on the file's version and saves; a change whose
// save succeeded has got itself and every change before it into the file, so those
// are done and never made a second time, even when the file changes again before
// the changes after them are saved.
CatchUpResult UnsavedChanges::ReloadAndRedo(PswDatabase& db) {
  CatchUpResult result;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int reloaded = db.Reload();
    if (reloaded != database_message::kNone) {
      result.message = reloaded;
      return result;
    }
    result.reloaded = true;
    int lastSave = database_message::kNone;
    for (std::size_t i = 0; i < changes_.size();) {
      const std::optional<int> saved = changes_[i](db);
      if (!saved) {
        ++result.refused;
        changes_.erase(changes_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (*saved == database_message::kNone) {
        changes_.erase(changes_.begin(), changes_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        i = 0;
        lastSave = database_message::kNone;
      } else {
        lastSave = *saved;
        ++i;
      }
    }
    if (changes_.empty() || lastSave != database_message::kChangedOnDisk) {
      result.message = lastSave;
      return result;
    }
  }
  result.message = database_message::kChangedOnDisk;
  return result;
}

}  // namespace quillet
