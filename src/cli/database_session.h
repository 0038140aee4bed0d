#pragma once
// What the database commands share: converting texts between the terminal (UTF-8)
// and the database (the code page), reading and checking passwords, opening a
// database, changing it under its write lock, finding records by name, and saying in
// English what went wrong.

#include <optional>
#include <string>
#include <string_view>

#include "cli_context.h"
#include "database/file_change.h"
#include "database/password_database.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace quillet::cli {

// A command-line text in the code page; nullopt (with a message naming `what`) when
// it is not valid UTF-8.
std::optional<std::string> FromTerminal(const std::string& utf8, const std::string& what);
// A database text for the terminal; bytes that are not valid in the code page show as U+FFFD.
std::string ToTerminal(std::string_view ansi);

// Whether anything exists at `path`.
bool FileExists(const std::string& path);

// Checks one text for a record field against the widest limits (the database's own
// are checked once it is open); on a problem prints it and returns false.
bool CheckText(RecordField field, std::string_view ansi);

// Reads the database password (or, with `isNew`, a new one: typed twice on the
// terminal) and makes it the key text. nullopt after a message when nothing could be
// read or the password is empty, longer than 32 characters or not valid UTF-8.
std::optional<SecureString> ReadDatabasePassword(const CliContext& context, const std::string& prompt, bool isNew);

// Prints the strength estimate of a new database password (a key text) on standard
// error: "Strength: good (67 bits)".
void ReportStrength(const SecureString& keyText);

// The message for a database operation that failed with a message ID of
// database_message, about `path`; `saving` tells a write from a read.
std::string DescribeFailure(int message, const std::string& path, bool saving);

// Reads the password of the database at `path` (its key text); nullopt after a message.
std::optional<SecureString> ReadPasswordOf(const CliContext& context, const std::string& path);

// Reads the password and opens `path`: kExitOk, or kExitFailure after a message.
int OpenDatabase(const CliContext& context, PswDatabase& db, const std::string& path);
// Opens `path` with a key text already read: kExitOk, or kExitFailure after a message.
int OpenDatabase(PswDatabase& db, const std::string& path, const SecureString& key);

// Makes `change` (database/file_change.h: it says why it refuses, and it may run
// twice, so it reads no input) on `path` with `key` under the database's write lock,
// from the read to the rename of the new file, and says what went wrong: the exit
// status.
int ChangeDatabase(const CliContext& context, const std::string& path, const SecureString& key,
                   const DatabaseChange& change);
// The same, reading the password first.
int ChangeDatabase(const CliContext& context, const std::string& path, const DatabaseChange& change);
// Says that another program kept `path` locked for the whole wait: kExitBusy.
int ReportBusy(const CliContext& context, const std::string& path);

// Reports a failed save after a change (kExitFailure), or returns kExitOk for 0.
int SaveOutcome(int message, const std::string& path);

// The first category or account of that name (given as UTF-8), else a message and null.
const CategoryRecord* FindCategory(const PswDatabase& db, const std::string& name);
const AccountRecord* FindAccount(const CategoryRecord& category, const std::string& name);

// A subcommand whose first argument is the database file.
CLI::App* AddDatabaseCommand(CLI::App& app, const std::string& name, const std::string& description,
                             std::string& database);

// The commands that change records: add-category, add-account, edit, rename, rm,
// move-up, move-down.
void RegisterEditCommands(CLI::App& app, CliContext& context);
void RegisterTotpCommand(CLI::App& app, CliContext& context);
// The commands about the file format: info, upgrade, downgrade.
void RegisterFormatCommands(CLI::App& app, CliContext& context);

// --kdf-memory MIB and --kdf-passes N: the cost of a second-format key.
struct KeyCostOptions {
  unsigned memoryMiB = 0;
  unsigned passes = 0;
  CLI::Option* memoryOption = nullptr;
  CLI::Option* passesOption = nullptr;

  void Add(CLI::App* cmd);
  bool Given() const;
  // The cost asked for, on top of `base`; nullopt after a message when it is below
  // the floor (19 MiB, 2 passes) or above the ceiling.
  std::optional<vault::KdfParams> Cost(const vault::KdfParams& base) const;
};

}  // namespace quillet::cli
