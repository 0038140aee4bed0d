// The database commands that create, read and re-key a database: new, ls, show,
// find, passwd. The format commands (info, upgrade, downgrade) are in format_commands.cpp. The commands that change
// records are in database_edit_commands.cpp.

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "database_session.h"
#include "fs/file_lock.h"
#include "input_text.h"
#include "otp/account_code.h"
#include "text/code_page.h"

namespace quillet::cli {
namespace {

// Line breaks of a remark as the terminal expects them, continuation lines indented
// under the first.
std::string Indented(std::string_view text, std::size_t indent) {
  // Each LF is followed by `indent` spaces so that continuation lines start under the first. For
  // example, "a\r\nb" with indent 10 becomes "a\n" plus ten spaces plus "b". A text that ends in a
  // line break therefore ends in spaces.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a CR LF pair is dropped, so the terminal gets bare LFs. A CR with no LF after
    // it, or at the very end, is copied as it is.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
    if (text[i] == '\n') out.append(indent, ' ');
  }
  return out;
}

// Each command keeps its options in a shared_ptr that the callback captures by value. CLI11 writes
// into these fields while parsing, and the callback runs after RegisterNew has returned, so the
// struct must outlive this function.
void RegisterNew(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database;
    bool force = false;
    int format = 2;
    KeyCostOptions cost;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd =
      AddDatabaseCommand(app, "new", "Create an empty database, asking for its password twice", o->database);
  cmd->add_flag("--force", o->force, "Replace the file if it exists (its content is lost)");
  cmd->add_option("--format", o->format,
                  "2 (default): memory-hard key, authenticated, long texts; 1: the original format, whose key is "
                  "the password's bytes")
      ->check(CLI::IsMember({1, 2}));
  o->cost.Add(cmd);
  cmd->callback([o, &context] {
    // Two refusals share this branch: the cost options give no cost, or a cost is given for format
    // 1. Only the second prints its message here.
    std::optional<vault::KdfParams> cost = o->cost.Cost(vault::kDefaultKdf);
    if (!cost || (o->format == 1 && o->cost.Given())) {
      if (cost) Fail("--kdf-memory and --kdf-passes are for format 2");
      context.exitStatus = kExitFailure;
      return;
    }
    // Returns false when the file is absent or --force was given. Otherwise it prints the refusal
    // and returns true. It runs twice: before the password is asked for, so that nothing is typed
    // in vain, and again under the lock, because the file may have appeared in between.
    const auto exists = [&] {
      if (!FileExists(o->database) || o->force) return false;
      Fail(o->database + " already exists; use --force to replace it");
      return true;
    };
    if (exists()) {
      context.exitStatus = kExitFailure;
      return;
    }
    const auto key = ReadDatabasePassword(context, "New password for " + o->database, true);
    if (!key) {
      context.exitStatus = kExitFailure;
      return;
    }
    ReportStrength(*key);
    // Under the write lock, so that a database another program makes meanwhile is not
    // replaced without --force.
    fs::FileLock lock;
    // Waits at most LockWait(), which is lockWaitSeconds times 1000 milliseconds, so 10 s gives
    // 10000 ms.
    const fs::FileLock::Result locked = lock.Acquire(o->database, context.LockWait());
    if (locked == fs::FileLock::Result::kBusy) {
      context.exitStatus = ReportBusy(context, o->database);
      return;
    }
    if (locked == fs::FileLock::Result::kRefused) {
      context.exitStatus = Fail(DescribeFailure(database_message::kLockRefused, o->database, true));
      return;
    }
    if (exists()) {
      context.exitStatus = kExitFailure;
      return;
    }
    PswDatabase db;
    // The cost is set for format 1 too. By the check above, no --kdf option was given in that
    // case.
    db.SetNewKeyCost(*cost);
    const DatabaseFormat format = o->format == 1 ? DatabaseFormat::kFormat1 : DatabaseFormat::kFormat2;
    // SaveOutcome turns what Create returned into the exit status, so the command's result is
    // whatever the save reports.
    context.exitStatus = SaveOutcome(db.Create(o->database, *key, format), o->database);
  });
}

void RegisterList(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "ls", "List the categories, one a line, or with CATEGORY the names of its accounts", o->database);
  cmd->add_option("CATEGORY", o->category, "A category (the first of that name)");
  cmd->callback([o, &context, cmd] {
    PswDatabase db;
    if ((context.exitStatus = OpenDatabase(context, db, o->database)) != kExitOk) return;
    // count() asks whether the positional was given at all. So an empty CATEGORY argument still
    // lists accounts rather than categories.
    if (cmd->count("CATEGORY") == 0) {
      for (const CategoryRecord& c : db.Categories()) std::cout << ToTerminal(c.name) << '\n';
      return;
    }
    const CategoryRecord* category = FindCategory(db, o->category);
    // No message is printed here when the category is missing; only the exit status is set.
    if (category == nullptr) {
      context.exitStatus = kExitFailure;
      return;
    }
    for (const AccountRecord& a : category->accounts) std::cout << ToTerminal(a.name) << '\n';
  });
}

void RegisterShow(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, category, account;
    bool showPassword = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "show", "Show an account's fields; the password and protected fields are masked", o->database);
  cmd->add_option("CATEGORY", o->category, "The account's category (the first of that name)")->required();
  cmd->add_option("ACCOUNT", o->account, "The account (the first of that name in the category)")->required();
  cmd->add_flag("--show-password", o->showPassword,
                "Show the password, protected fields and the one-time code's URI in clear");
  cmd->callback([o, &context] {
    PswDatabase db;
    if ((context.exitStatus = OpenDatabase(context, db, o->database)) != kExitOk) return;
    const CategoryRecord* category = FindCategory(db, o->category);
    const AccountRecord* account = category ? FindAccount(*category, o->account) : nullptr;
    if (account == nullptr) {
      context.exitStatus = kExitFailure;
      return;
    }
    // With --show-password the password is shown in clear. An empty password stays empty, so its
    // absence is visible. Any other password shows as eight stars whatever its length, so its
    // length is not shown.
    const std::string password = o->showPassword             ? ToTerminal(account->password)
                                 : account->password.empty() ? std::string()
                                                             : std::string("********");
    // The remark is indented by 10, the width of "Remark:   ", so that its further lines line up
    // under its first.
    std::cout << "Category: " << ToTerminal(category->name) << '\n'
              << "Name:     " << ToTerminal(account->name) << '\n'
              << "Account:  " << ToTerminal(account->account) << '\n'
              << "Password: " << password << '\n'
              << "URL:      " << ToTerminal(account->url) << '\n'
              << "Remark:   " << Indented(ToTerminal(account->remark), 10) << '\n';
    // Extra fields, protected values masked as the password is.
    for (const ExtraField& field : account->fields) {
      // Uses the same masking rule as the password, but only for protected fields; unprotected
      // values are always shown.
      const std::string value = !field.isProtected || o->showPassword ? ToTerminal(field.value)
                                : field.value.empty()                 ? std::string()
                                                                      : std::string("********");
      std::cout << "Field:    " << ToTerminal(field.name) << " = " << Indented(value, 10)
                << (field.isProtected ? "  (protected)" : "") << '\n';
    }
    // The OTP line appears only when the account has a one-time code URI.
    if (const std::string_view uri = otp::AccountOtpUri(*account); !uri.empty()) {
      std::cout << "OTP:      ";
      if (o->showPassword) {
        std::cout << ToTerminal(uri) << '\n';
      } else if (const otp::TotpParse parsed = otp::ParseTotp(uri)) {
        // Indexed by the algorithm's enum value, so this order must follow the enum's order.
        static constexpr const char* kHashes[] = {"SHA1", "SHA256", "SHA512"};
        const otp::TotpParameters& p = *parsed.parameters;
        std::cout << kHashes[static_cast<int>(p.algorithm)] << ", " << p.digits << " digits every " << p.period << " s"
                  << (p.issuer.empty() ? "" : ", issuer " + p.issuer) << " (quillet-cli totp prints it)\n";
      } else {
        std::cout << "not usable: " << otp::DescribeTotpRefusal(parsed.refusal) << '\n';
      }
    }
  });
}

void RegisterFind(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, text;
    bool textFromStdin = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "find", "List the accounts with TEXT in a field (letters in either case): category, account, field",
      o->database);
  CLI::Option* textOption =
      cmd->add_option("TEXT", o->text,
                      "The text to look for in the name, account, password, URL and remark; each account is "
                      "listed once, with the first field that holds it, the three separated by tabs");
  cmd->add_flag("--text-stdin", o->textFromStdin,
                "Read TEXT from standard input, the line after the database password, so that it does not show "
                "in the process list")
      ->excludes(textOption);
  cmd->callback([o, &context] {
    // Thrown as CLI11's validation error rather than passed through Fail, so it is handled as a
    // parse error is.
    if (!o->textFromStdin && o->text.empty()) {
      throw CLI::ValidationError("TEXT", "give a non-empty search text, or --text-stdin");
    }
    // Failure is set first, so each early return leaves it in place; OpenDatabase overwrites it
    // once the text has been converted.
    context.exitStatus = kExitFailure;
    std::optional<SecureString> text;
    if (!o->textFromStdin) {
      // A given TEXT is converted before the database is opened, so invalid UTF-8 is reported
      // before any password is asked for.
      text = text::Utf8ToAnsiSecret(o->text);
      if (!text) {
        Fail("the search text is not valid UTF-8");
        return;
      }
    }
    PswDatabase db;
    if ((context.exitStatus = OpenDatabase(context, db, o->database)) != kExitOk) return;
    // With --text-stdin the text is read only after OpenDatabase has read the password, the order
    // the flag's help promises.
    if (o->textFromStdin && !(text = ReadInputLine("search text"))) {
      context.exitStatus = kExitFailure;
      return;
    }
    bool found = false;
    // The first search starts from the beginning. Each later search continues after the previous
    // hit's category and account, and the loop ends when FindAccount finds nothing more.
    for (auto hit = db.FindAccount(*text, SearchMode::kFromStart); hit;
         hit = db.FindAccount(*text, SearchMode::kNext, hit->category, hit->account)) {
      found = true;
      std::cout << ToTerminal(hit->category->name) << '\t' << ToTerminal(hit->account->name) << '\t'
                << FieldName(hit->field) << '\n';
    }
    // Finding nothing counts as failure, so a script can test the exit status.
    if (!found) context.exitStatus = Fail("no account holds that text");
  });
}

void RegisterPasswd(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database;
    KeyCostOptions cost;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "passwd",
      "Change the database's password (the whole file is rewritten); with --kdf-memory or --kdf-passes, change "
      "the cost of a format-2 key instead and keep the password",
      o->database);
  o->cost.Add(cmd);
  cmd->callback([o, &context] {
    // Preset to failure, so that each early return below reports failure.
    context.exitStatus = kExitFailure;
    const auto oldKey = ReadPasswordOf(context, o->database);
    if (!oldKey) return;
    std::optional<vault::KdfParams> cost;
    {
      // The current password is checked before the new one is asked for.
      PswDatabase db;
      // This first open only checks the password and reads the format. Its block ends before
      // ChangeDatabase opens the file again under the lock.
      if (OpenDatabase(db, o->database, *oldKey) != kExitOk) return;
      if (o->cost.Given()) {
        if (db.Format() != DatabaseFormat::kFormat2) {
          Fail(o->database + " is in format 1, whose key has no cost to set; quillet-cli upgrade moves it to format 2");
          return;
        }
        // The database's current cost is the base here, where new uses kDefaultKdf.
        if (!(cost = o->cost.Cost(db.KeyCost()))) return;
      }
    }
    if (cost) {
      context.exitStatus = ChangeDatabase(context, o->database, *oldKey, [&](PswDatabase& db) -> std::optional<int> {
        // The format is checked again on the copy opened under the lock, because the file may have
        // changed since the first open. The callback gives nullopt in that case.
        if (db.Format() != DatabaseFormat::kFormat2) return std::nullopt;
        return db.ChangeKeyCost(*cost);
      });
      // memoryKiB is shown in MiB, so 65536 KiB prints as 64.
      if (context.exitStatus == kExitOk)
        std::cerr << "Key cost of " << o->database << ": " << cost->memoryKiB / 1024.0 << " MiB, " << cost->passes
                  << " passes\n";
      return;
    }
    // A new password is asked for only when no cost option was given. Otherwise the cost branch
    // above has already returned with the password kept.
    const auto key = ReadDatabasePassword(context, "New password for " + o->database, true);
    if (!key) return;
    ReportStrength(*key);
    context.exitStatus = ChangeDatabase(context, o->database, *oldKey,
                                        [&](PswDatabase& db) -> std::optional<int> { return db.ChangePassword(*key); });
  });
}

}  // namespace

// Subcommands are added in this order.
void RegisterDatabaseCommands(CLI::App& app, CliContext& context) {
  RegisterNew(app, context);
  RegisterList(app, context);
  RegisterShow(app, context);
  RegisterEditCommands(app, context);
  RegisterTotpCommand(app, context);
  RegisterFind(app, context);
  RegisterPasswd(app, context);
  RegisterFormatCommands(app, context);
}

}  // namespace quillet::cli
