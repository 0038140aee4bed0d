#pragma once
// What every quillet-cli command shares: where passwords come from, and the exit
// status the command leaves.

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>

#include "secure/wipe.h"

namespace CLI {
class App;
}

namespace quillet::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// Another program kept the database locked for the whole wait, or changed it during
// the command and again during its second try: nothing was written; try again later.
inline constexpr int kExitBusy = 3;
// An import wrote the database, but not every entry of the file as the file holds
// it: some were not taken, renamed, moved or left out; its report names each.
inline constexpr int kExitImportIncomplete = 4;

// Where secrets are read: the terminal without echo, or one line each from
// standard input (--password-stdin) for scripts. Secrets are never arguments.
class PasswordSource {
 public:
  explicit PasswordSource(const bool& fromStdin) : fromStdin_(fromStdin) {}

  // One password. nullopt when there is nothing to read from (a message has been
  // written to standard error).
  std::optional<SecureString> Read(const std::string& prompt) const;
  // A new password: on the terminal typed twice and compared; from standard input one line.
  std::optional<SecureString> ReadNew(const std::string& prompt, const std::string& confirmPrompt) const;

 private:
  const bool& fromStdin_;
};

// The key text of a typed password (UTF-8): its code-page bytes, which key databases
// and cipher files alike. nullopt, after a message, when the password is not valid
// UTF-8, is longer than the key takes, holds a zero byte, or is empty (unless
// `mayBeEmpty`): any of these would open with another password than the one typed.
std::optional<SecureString> TypedKeyText(const SecureString& typed, bool mayBeEmpty = false);

struct CliContext {
  bool passwordFromStdin = false;
  PasswordSource passwords{passwordFromStdin};
  // How long a command that changes a database waits for another writer (--wait).
  double lockWaitSeconds = 10;
  int exitStatus = kExitOk;

  std::chrono::milliseconds LockWait() const {
    return std::chrono::milliseconds(static_cast<long long>(lockWaitSeconds * 1000));
  }
};

// Prints "quillet-cli: <message>" on standard error and returns kExitFailure.
int Fail(const std::string& message);
// " (<the system's text for errno `cause`>)", or nothing for 0: the reason a file
// operation failed (no space left, permission denied, file too large).
std::string SystemReason(int cause);

// Each command group adds its subcommands; a command's callback sets exitStatus.
void RegisterDatabaseCommands(CLI::App& app, CliContext& context);
void RegisterFileCommands(CLI::App& app, CliContext& context);
void RegisterGenerateCommand(CLI::App& app, CliContext& context);
void RegisterBrowserCommand(CLI::App& app, CliContext& context);
void RegisterExchangeCommands(CLI::App& app, CliContext& context);

}  // namespace quillet::cli
