/*
 * Shared helpers for the database commands. They convert texts between the terminal's UTF-8 and
 * the database code page, read passwords and open databases, and turn database message IDs into
 * English sentences. ChangeDatabase wraps the caller's change so that a refused text becomes a
 * message, then runs it through ChangeDatabaseFile under the lock wait and maps the outcome to an
 * exit status. Helpers that can fail print through Fail before they return nullopt, false or null,
 * so callers only pass on a failure status.
 */
#include "database_session.h"

#include <sys/stat.h>

#include <cerrno>

#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>

#include "fs/file_lock.h"
#include "fs/write_failure_text.h"
#include "passwords/password_strength.h"
#include "text/code_page.h"

namespace quillet::cli {

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat succeeds for any entry, directories included; it also fails when a folder on the path
  // cannot be searched, which then reads as absent.
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> FromTerminal(const std::string& utf8, const std::string& what) {
  auto ansi = text::Utf8ToAnsi(utf8);
  // The message is printed here, and the empty optional is passed on unchanged.
  if (!ansi) Fail("the " + what + " is not valid UTF-8");
  return ansi;
}

std::string ToTerminal(std::string_view ansi) { return text::AnsiToUtf8Lossy(ansi); }

bool CheckText(RecordField field, std::string_view ansi) {
  // kFormat2Limits are the widest limits, so a text that passes here can still be refused by a
  // format 1 database once it is open.
  if (const auto problem = CheckRecordText(field, ansi, kFormat2Limits)) {
    Fail(DescribeTextProblem(*problem));
    return false;
  }
  return true;
}

std::optional<SecureString> ReadDatabasePassword(const CliContext& context, const std::string& prompt, bool isNew) {
  std::optional<SecureString> typed =
      isNew ? context.passwords.ReadNew(prompt, "Repeat the new password") : context.passwords.Read(prompt);
  // Nothing was read, or it was refused; the reader has already said why.
  if (!typed) return std::nullopt;
  return TypedKeyText(*typed);
}

void ReportStrength(const SecureString& keyText) {
  // The key text is in the code page; the estimator takes UTF-8, and a key that cannot be
  // converted gets no report at all.
  const std::optional<SecureString> utf8 = text::AnsiToUtf8Secret(keyText);
  if (!utf8) return;
  const passwords::StrengthEstimate estimate = passwords::EstimateStrength(*utf8);
  static constexpr const char* kWords[] = {"weak", "fair", "good", "strong"};
  // The level's integer value indexes the four words, and adding 0.5 before truncation rounds the
  // bits to the nearest whole: 66.6 becomes 67.1 and prints as 67.
  std::cerr << "Strength: " << kWords[static_cast<int>(estimate.level)] << " ("
            << static_cast<long long>(estimate.bits + 0.5) << " bits)\n";
  // The window asks about such a password; here it is said, and the command goes on.
  if (estimate.level == passwords::StrengthLevel::kWeak) {
    std::cerr << "Warning: this password is weak: someone who has the password file could guess it within "
                 "minutes. A longer password, or several unrelated words, is much harder to guess.\n";
  }
}

std::string DescribeFailure(int message, const std::string& path, bool saving) {
  // Taken first because the stat calls below can overwrite errno, which would make SystemReason
  // describe the wrong failure.
  const int cause = errno;  // the reason of a file failure, before anything else runs
  switch (message) {
    case database_message::kNoFileName:
      return "no database file name given";
    case database_message::kFileFailed:
      // A failed write is explained by the report the write left behind, not by errno.
      if (saving) return fs::DescribeWriteFailure(path, fs::LastWriteReport());
      // A special file is named before anything else. A directory falls through to the exists
      // branch and gets the saved system reason; only a path stat cannot find counts as missing.
      if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return "cannot read " + path + ": it is not a plain file (a pipe, a device or a socket)";
      return FileExists(path) ? "cannot read " + path + SystemReason(cause) : path + " does not exist";
    case database_message::kNoMemory:
      return "out of memory";
    case database_message::kBadData:
      return "wrong password, or " + path + " is not a database or is damaged";
    case database_message::kCipherFailed:
      if (saving) return "encryption failed; " + path + " was not written";
      return "cannot decrypt " + path + ": it is not a database file";
    case database_message::kNoDatabaseOpen:
      return "no database is open";
    case database_message::kLockRefused:
      return "the lock file " + fs::LockFileOf(path) +
             " is not a plain file of yours (someone else may have put it there); nothing was " +
             (saving ? "written" : "done") + " (remove it, or move the database to a folder of your own)";
    case database_message::kWrongPasswordOrChanged:
      return "the password is wrong, or " + path + " was changed or damaged";
  }
  // Any message ID not listed above ends here.
  return "the database operation failed";
}

std::optional<SecureString> ReadPasswordOf(const CliContext& context, const std::string& path) {
  return ReadDatabasePassword(context, "Password for " + path, false);
}

int OpenDatabase(const CliContext& context, PswDatabase& db, const std::string& path) {
  const auto key = ReadPasswordOf(context, path);
  // With no password there is nothing to open; the reading step has already printed its message.
  return key ? OpenDatabase(db, path, *key) : kExitFailure;
}

int OpenDatabase(PswDatabase& db, const std::string& path, const SecureString& key) {
  const int message = db.Open(path, key);
  if (message != database_message::kNone) return Fail(DescribeFailure(message, path, false));
  return kExitOk;
}

int ReportBusy(const CliContext& context, const std::string& path) {
  std::ostringstream wait;
  // A stream keeps the wait as it would print, for example 2.5 rather than a fixed number of
  // decimals.
  wait << context.lockWaitSeconds;
  Fail(path + " is in use: another program kept it locked for " + wait.str() +
       " seconds; nothing was written (try again, or wait longer with --wait)");
  return kExitBusy;
}

int ChangeDatabase(const CliContext& context, const std::string& path, const SecureString& key,
                   const DatabaseChange& change) {
  // Texts were checked against the widest limits before the file was read; the
  // open database's format decides.
  const DatabaseChange checked = [&](PswDatabase& db) -> std::optional<int> {
    try {
      return change(db);
    } catch (const TextRefused& refused) {
      std::string message = std::string(refused.what()) + "; nothing was changed";
      if (db.Format() == DatabaseFormat::kFormat1 && refused.problem().kind == TextProblem::kTooLong)
        message += " (" + path + " is in format 1; quillet-cli upgrade moves it to format 2, which takes longer texts)";
      if (db.Format() == DatabaseFormat::kFormat1 && refused.problem().kind == TextProblem::kNotHeld)
        message += " (" + path + " is in format 1; quillet-cli upgrade moves it to format 2)";
      Fail(message);
      return std::nullopt;
    }
  };
  const ChangeOutcome outcome = ChangeDatabaseFile(path, key, checked, context.LockWait());
  // After kKeptChanging the notice is left out, since the failure message below already says the
  // file changed twice.
  if (outcome.retried && outcome.status != ChangeStatus::kKeptChanging) {
    std::cerr << "quillet-cli: another program changed " << path
              << " during the command; it was read again and the command made on that version\n";
  }
  switch (outcome.status) {
    case ChangeStatus::kDone:
      return kExitOk;
    case ChangeStatus::kRefused:
      return kExitFailure;
    case ChangeStatus::kBusy:
      return ReportBusy(context, path);
    case ChangeStatus::kOpenFailed:
      return Fail(DescribeFailure(outcome.message, path, false));
    case ChangeStatus::kSaveFailed:
      return Fail(DescribeFailure(outcome.message, path, true));
    case ChangeStatus::kKeptChanging:
      Fail("another program changed " + path +
           " while this command ran, and again while it ran a second time; nothing was written (try again)");
      return kExitBusy;
  }
  // Reached only for a status outside the cases above.
  return kExitFailure;
}

int ChangeDatabase(const CliContext& context, const std::string& path, const DatabaseChange& change) {
  const auto key = ReadPasswordOf(context, path);
  return key ? ChangeDatabase(context, path, *key, change) : kExitFailure;
}

int SaveOutcome(int message, const std::string& path) {
  if (message == database_message::kNone) return kExitOk;
  return Fail(DescribeFailure(message, path, true));
}

const CategoryRecord* FindCategory(const PswDatabase& db, const std::string& name) {
  const auto ansi = FromTerminal(name, "category name");
  if (!ansi) return nullptr;
  const CategoryRecord* category = db.FindCategoryByName(*ansi);
  if (category == nullptr) Fail("no category named \"" + name + "\"");
  return category;
}

const AccountRecord* FindAccount(const CategoryRecord& category, const std::string& name) {
  const auto ansi = FromTerminal(name, "account name");
  if (!ansi) return nullptr;
  const AccountRecord* account = PswDatabase::FindAccountByName(category, *ansi);
  if (account == nullptr) {
    Fail("no account named \"" + name + "\" in category \"" + ToTerminal(category.name) + "\"");
  }
  return account;
}

void KeyCostOptions::Add(CLI::App* cmd) {
  memoryOption = cmd->add_option("--kdf-memory", memoryMiB,
                                 "Format 2: the memory the key derivation (Argon2id) takes, in MiB (at least 19; "
                                 "default 64)");
  passesOption =
      cmd->add_option("--kdf-passes", passes, "Format 2: the key derivation's passes (at least 2; default 3)");
}

// True when either option appeared on the command line, even if its value equals the default.
bool KeyCostOptions::Given() const { return memoryOption->count() + passesOption->count() != 0; }

std::optional<vault::KdfParams> KeyCostOptions::Cost(const vault::KdfParams& base) const {
  vault::KdfParams cost = base;
  // MiB becomes KiB; 64 gives 65536. Anything above 4096 is set to one KiB past 4096 MiB so that
  // CheckKdf reports kAboveCeiling. A huge value can therefore never wrap the unsigned product
  // into a small or zero cost.
  if (memoryOption->count() != 0) cost.memoryKiB = memoryMiB > 4096 ? 4096 * 1024 + 1 : memoryMiB * 1024;
  // Only options that were given replace the base; the rest keep its values.
  if (passesOption->count() != 0) cost.passes = passes;
  switch (vault::CheckKdf(cost)) {
    case vault::KdfCheck::kOk:
      return cost;
    case vault::KdfCheck::kBelowFloor:
      Fail("the key derivation takes at least 19 MiB and 2 passes; nothing was changed");
      return std::nullopt;
    case vault::KdfCheck::kAboveCeiling:
      Fail("the key derivation takes at most 4096 MiB and 100 passes; nothing was changed");
      return std::nullopt;
  }
  // Reached only for a result outside the cases above, and treated as a refusal without a message.
  return std::nullopt;
}

CLI::App* AddDatabaseCommand(CLI::App& app, const std::string& name, const std::string& description,
                             std::string& database) {
  CLI::App* cmd = app.add_subcommand(name, description);
  // Being required, the parser rejects the subcommand before its callback runs if the file is not
  // given.
  cmd->add_option("DATABASE", database, "The database file")->required();
  return cmd;
}

}  // namespace quillet::cli
