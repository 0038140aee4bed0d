// The totp command: prints an account's current one-time code, for scripts and for
// a terminal beside the browser.

#include <CLI/CLI.hpp>
#include <ctime>
#include <iostream>
#include <memory>

#include "database_session.h"
#include "otp/account_code.h"

namespace quillet::cli {

void RegisterTotpCommand(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, account;
    std::int64_t at = 0;
  };
  // The options live in a shared_ptr because CLI11 writes parsed values into these members after
  // this function returns, and the callback reads them then. The lambda's copy keeps them alive.
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "totp", "Print an account's one-time code (the seconds it stays valid go to standard error)", o->database);
  cmd->add_option("CATEGORY", o->category, "The account's category (the first of that name)")->required();
  cmd->add_option("ACCOUNT", o->account, "The account (the first of that name in the category)")->required();
  CLI::Option* atOption =
      cmd->add_option("--at", o->at, "The code of this moment instead of now, in seconds since 1970-01-01 UTC")
          ->option_text("UNIX_TIME")
          ->check(CLI::NonNegativeNumber);
  cmd->callback([o, &context, atOption] {
    PswDatabase db;
    if ((context.exitStatus = OpenDatabase(context, db, o->database)) != kExitOk) return;
    // Failure is set up front, so every early return below leaves the command failing; only a
    // printed code sets kExitOk.
    context.exitStatus = kExitFailure;
    const CategoryRecord* category = FindCategory(db, o->category);
    const AccountRecord* account = category ? FindAccount(*category, o->account) : nullptr;
    if (account == nullptr) return;
    const otp::TotpParse parsed = otp::AccountTotp(*account);
    if (!parsed) {
      if (parsed.refusal == otp::TotpRefusal::kEmpty) {
        Fail("the account \"" + o->account + "\" has no one-time code (quillet-cli edit --ask-otp sets one)");
      } else {
        Fail("the account's one-time code cannot be used: " + std::string(otp::DescribeTotpRefusal(parsed.refusal)));
      }
      return;
    }
    // count() tells an absent --at from --at 0, so 0 still gives the code for the epoch's first
    // second.
    const std::int64_t now = atOption->count() != 0 ? o->at : static_cast<std::int64_t>(std::time(nullptr));
    const SecureString code = otp::TotpCode(*parsed.parameters, now);
    // Only the code goes to standard output, flushed before the remaining seconds reach standard
    // error. A script can read the code alone, and a terminal shows the two in order.
    std::cout << code << '\n' << std::flush;
    std::cerr << "valid for " << otp::TotpSecondsLeft(*parsed.parameters, now) << " more seconds\n";
    context.exitStatus = kExitOk;
  });
}

}  // namespace quillet::cli
