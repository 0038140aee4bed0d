// quillet-cli merge FILE OTHER: brings another copy of the same database (a copy a
// file-sync tool left beside it, or one from another machine) into FILE, record by
// record, and prints what it took from each side and what it had to decide.

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

#include "database/database_merge.h"
#include "database_session.h"

namespace quillet::cli {
namespace {

std::string Quoted(const MergeEvent& e) {
  // A category is shown as "Cat" and an account as "Cat/Account", with each name passed through
  // ToTerminal.
  std::string out = "\"" + ToTerminal(e.categoryName);
  if (!e.isCategory) out += "/" + ToTerminal(e.accountName);
  return out + "\"";
}

// One line per event: "taken from b.psw: changed account "Mail/b"".
void PrintReport(const MergeReport& report, const std::string& file, const std::string& other) {
  for (const MergeEvent& e : report.events) {
    // from is the side the event's data was taken from; notFrom names the other file, used for the
    // side that lost or deleted.
    const std::string& from = e.from == MergeSide::kThis ? file : other;
    const std::string& notFrom = e.from == MergeSide::kThis ? other : file;
    const std::string what = std::string(e.isCategory ? "category " : "account ") + Quoted(e);
    switch (e.kind) {
      case MergeEvent::Kind::kAdded:
      case MergeEvent::Kind::kChanged:
      case MergeEvent::Kind::kMoved:
      case MergeEvent::Kind::kDeleted: {
        // The verb is indexed by the kind's integer value, so kAdded, kChanged, kMoved and
        // kDeleted must stay 0 to 3 in this order.
        static const char* const kVerbs[] = {"added", "changed", "moved", "deleted"};
        std::cout << "taken from " << from << ": " << kVerbs[static_cast<int>(e.kind)] << ' ' << what << '\n';
        break;
      }
      case MergeEvent::Kind::kBothChanged:
        std::cout << "decided: " << what << " was changed in both; kept the later version from " << from << ", and "
                  << notFrom << "'s as an older version of it";
        if (!e.olderName.empty()) std::cout << " (named \"" << ToTerminal(e.olderName) << "\")";
        std::cout << '\n';
        break;
      case MergeEvent::Kind::kDeletedButChanged:
        std::cout << "decided: " << what << " was deleted in " << notFrom << " but changed in " << from
                  << "; kept it\n";
        break;
    }
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode are compared, so the same file reached through two different paths or a link
  // is caught; if either stat fails, the two count as different.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void RegisterMergeCommand(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, other;
    bool dryRun = false;
    bool deleteOther = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "merge",
      "Bring OTHER, another copy of the same format-2 database, into FILE record by record: a record changed in one "
      "copy takes that change, one changed in both the later change (the other kept as an older version), records "
      "added or deleted in either copy are added or deleted; prints what was taken from each copy and what was "
      "decided",
      o->database);
  cmd->add_option("OTHER", o->other, "The other copy (only read; its password is asked for after FILE's)")->required();
  cmd->add_flag("--dry-run", o->dryRun, "Print what the merge would do, and write nothing");
  cmd->add_flag("--delete-other", o->deleteOther,
                "Remove OTHER once FILE holds everything of it (after a successful write)");
  cmd->callback([o, &context] {
    // Failure is the default, so every early return below leaves exit status 1; the status becomes
    // success only after the merge has gone through.
    context.exitStatus = kExitFailure;
    if (SameFile(o->database, o->other)) {
      Fail(o->other + " is " + o->database + " itself; nothing to merge");
      return;
    }
    // FILE's password is asked for first and then OTHER's, as the OTHER option's help says; OTHER
    // is opened before FILE is touched.
    const auto key = ReadPasswordOf(context, o->database);
    if (!key) return;
    const auto otherKey = ReadPasswordOf(context, o->other);
    if (!otherKey) return;
    PswDatabase other;
    if (OpenDatabase(other, o->other, *otherKey) != kExitOk) return;

    MergeOptions options;
    options.dryRun = o->dryRun;
    MergeOutcome outcome;
    // The change returns kNone both when records were merged and when there was nothing to take,
    // returns the save message when saving failed, and returns nullopt after its own message for
    // every refusal.
    const DatabaseChange merge = [&](PswDatabase& db) -> std::optional<int> {
      outcome = MergeDatabases(db, other, options);
      switch (outcome.status) {
        case MergeStatus::kMerged:
        case MergeStatus::kNothingToTake:
          return database_message::kNone;
        case MergeStatus::kSaveFailed:
          return outcome.message;
        case MergeStatus::kUpgradeFirst: {
          // upgradeOther tells which of the two files is in format 1, so the message names that
          // file.
          const std::string& old = outcome.upgradeOther ? o->other : o->database;
          Fail(old + " is in format 1, which keeps no record ids to merge by; upgrade it first (quillet-cli upgrade " +
               old + "); nothing was written");
          return std::nullopt;
        }
        case MergeStatus::kOtherDatabase:
          Fail(o->other + " is not a copy of " + o->database + " (they are different databases); nothing was written");
          return std::nullopt;
        default:
          Fail(DescribeFailure(outcome.message, o->database, false));
          return std::nullopt;
      }
    };
    if (o->dryRun) {
      PswDatabase db;
      // A dry run applies the same change to a database opened directly, without ChangeDatabase; a
      // nullopt result returns with the failure status already set.
      if (OpenDatabase(db, o->database, *key) != kExitOk || !merge(db)) return;
    } else {
      context.exitStatus = ChangeDatabase(context, o->database, *key, merge);
      if (context.exitStatus != kExitOk) return;
    }
    context.exitStatus = kExitOk;
    PrintReport(outcome.report, o->database, o->other);
    const MergeReport& r = outcome.report;
    // The summary goes to standard error, which leaves standard output to the per-event lines.
    std::cerr << r.TakenFrom(MergeSide::kThis) << " taken from " << o->database << ", "
              << r.TakenFrom(MergeSide::kOther) << " from " << o->other << ", " << r.Decisions() << " decided; ";
    if (outcome.status == MergeStatus::kNothingToTake) {
      std::cerr << o->database << " already holds everything of " << o->other << " and was not written\n";
    } else if (o->dryRun) {
      std::cerr << "dry run: nothing was written\n";
    } else {
      std::cerr << o->database << " written\n";
    }
    // OTHER is removed after the merge is written, and also when FILE already held everything of
    // it; if the removal fails, the status becomes failure and the message says the merge itself
    // is written.
    if (o->deleteOther && !o->dryRun) {
      if (std::remove(o->other.c_str()) != 0) {
        context.exitStatus =
            Fail("cannot remove " + o->other + "; the merge is written and " + o->other + " is as it was");
      } else {
        std::cerr << "removed " << o->other << '\n';
      }
    }
  });
}

}  // namespace quillet::cli
