#pragma once
// Bringing two copies of one second-format database together: the open database A
// takes in version B (another copy of the same database that went its own way, such
// as the copy a file-sync tool leaves beside it), record by record, matched by id.
//
// - A record the same on both sides stays as it is.
// - Changed on one side only (the other side's version is one it came from): that
//   side's version is taken.
// - Changed on both sides: the later change is kept; the other version is kept as an
//   older version of the record inside the file (at most kMaxOlderVersions per
//   record, the oldest dropped) and shows in the edit history while the program runs.
// - Added on either side: kept, in its category, after the record it follows there.
// - Deleted on one side (the file keeps a deletion mark with its time) and unchanged
//   on the other: stays deleted. Deleted on one side and changed on the other: kept,
//   and reported. Deletion marks older than kDeletionMarkAge are dropped.
// - Categories likewise (renamed, deleted); a category deleted on one side is kept
//   when the other side's version of it holds an account that stays.
// - Order: each list keeps the order of the side that changed it last; a record
//   changed or moved on the other side only takes its place after the record it
//   follows there.
//
// The result depends on neither side's role: A+B and B+A give the same records. A
// merge of a version with itself changes nothing, and merging twice gives what merging
// once gave. Merging writes A's file once, through A's usual save (its save guard and
// lock); a failed save leaves A's file and its lists as they were. After a merge that
// changed A, A's lists are new (as after Reload): pointers to its records are gone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "database/password_database.h"

namespace quillet {

// Older versions kept per record, and how long a deletion mark is kept.
inline constexpr std::size_t kMaxOlderVersions = 10;
inline constexpr std::chrono::milliseconds kDeletionMarkAge = std::chrono::hours(24 * 180);

// The two sides of a merge: A (the open database, written) and B (the other version).
enum class MergeSide { kThis, kOther };

// One thing the merge took from a side or had to decide. Names are in the code page.
struct MergeEvent {
  enum class Kind {
    kAdded,              // the record is only on `from`: kept
    kChanged,            // changed on `from` only: its version taken
    kMoved,              // placed differently on `from` only: its place taken
    kDeleted,            // deleted on `from`, unchanged on the other side: deleted
    kBothChanged,        // changed on both: `from`'s later version kept, the other's
                         // kept as an older version of the record
    kDeletedButChanged,  // deleted on the side other than `from`, changed on `from`: kept
  };
  Kind kind = Kind::kChanged;
  MergeSide from = MergeSide::kOther;
  bool isCategory = false;
  std::string categoryName;  // the category (for an account: the one it is in)
  std::string accountName;   // empty for a category
  // kBothChanged: the name of the version kept as older, when it differs.
  std::string olderName;

  // Whether the merge had to decide (kBothChanged, kDeletedButChanged).
  bool Decided() const noexcept { return kind == Kind::kBothChanged || kind == Kind::kDeletedButChanged; }
};

struct MergeReport {
  // In the order of the merged lists; deletions where the record was.
  std::vector<MergeEvent> events;

  // How many events took something from `side` without a decision.
  std::size_t TakenFrom(MergeSide side) const noexcept;
  // How many needed a decision.
  std::size_t Decisions() const noexcept;
  // Whether A changes (or, in a dry run, would change).
  bool ChangesThis() const noexcept { return changesThis; }
  bool changesThis = false;
};

enum class MergeStatus {
  kMerged,         // A now holds the merge, written to its file (a dry run: would)
  kNothingToTake,  // A already holds everything of B: nothing written
  kNotOpen,        // A is not open (message 10012)
  kUpgradeFirst,   // A or B is of the first format, which keeps no ids: upgrade it first
  kOtherDatabase,  // B is a copy of another database (the database ids differ)
  kOpenFailed,     // B did not open (`message` says why: a wrong password, ...)
  kSaveFailed,     // the save failed (`message`); A's file and lists are as they were
};

struct MergeOutcome {
  MergeStatus status = MergeStatus::kMerged;
  int message = database_message::kNone;  // for kNotOpen, kOpenFailed and kSaveFailed
  bool upgradeOther = false;              // kUpgradeFirst: B is of the first format (else A)
  MergeReport report;                     // for kMerged and kNothingToTake (also a dry run)
};

struct MergeOptions {
  bool dryRun = false;   // report only: nothing in A or its file changes
  std::int64_t now = 0;  // the time of the merge in ms since 1970 (0: the clock's)
};

// Merges version `other` into the open database `db`, writing `db`'s file once.
MergeOutcome MergeDatabases(PswDatabase& db, const PswDatabase& other, const MergeOptions& options = {});

// The same with B read from `otherPath` with `otherKeyText` (its password may differ
// from A's). B's file is only read.
MergeOutcome MergeDatabaseFile(PswDatabase& db, const std::string& otherPath, const SecureString& otherKeyText,
                               const MergeOptions& options = {});

}  // namespace quillet
