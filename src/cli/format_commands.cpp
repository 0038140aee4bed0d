// The commands about a database's file format: info, upgrade, downgrade. The first
// format keys the file with the password's bytes, so a stolen file can be tried
// quickly; the second derives its key with Argon2id and authenticates the file.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

#include "database_session.h"
#include "database/kept_copy.h"

namespace quillet::cli {
namespace {

// Shared by info, upgrade and downgrade, so format 1 is described the same way in each message; it
// is spliced into sentences, so it starts in lower case and has no final stop.
constexpr const char* kWeakFormat =
    "the weak format: its key is made of the password's bytes alone, so whoever has the file can try passwords "
    "very fast, and a change to it is not detected";

// Any format other than kFormat2 prints as "1".
std::string FormatName(DatabaseFormat format) { return format == DatabaseFormat::kFormat2 ? "2" : "1"; }

// Copies the file at `path` byte for byte to `copy` (owner only); false after a message.
bool CopyAside(const std::string& path, const std::string& copy) {
  bool readFailed = false;
  // KeepCopy returns a nonzero error number on failure and sets readFailed, so the message can
  // name either the source or the copy.
  const int error = KeepCopy(path, copy, readFailed);
  if (error == 0) return true;
  // The message can say nothing was changed because both upgrade and downgrade call CopyAside
  // before they change the database.
  Fail((readFailed ? "cannot read " + path : "cannot write the copy " + copy) + SystemReason(error) +
       "; nothing was changed");
  return false;
}

void RegisterInfo(CLI::App& app, CliContext& context) {
  auto database = std::make_shared<std::string>();
  CLI::App* cmd = AddDatabaseCommand(app, "info", "Show the database's format, key cost and size", *database);
  cmd->callback([database, &context] {
    PswDatabase db;
    // When opening fails, OpenDatabase's status becomes the exit status and nothing is printed.
    if ((context.exitStatus = OpenDatabase(context, db, *database)) != kExitOk) return;
    std::size_t accounts = 0;
    // Accounts are counted by summing every category's list; the categories themselves are counted
    // below.
    for (const CategoryRecord& c : db.Categories()) accounts += c.accounts.size();
    std::cout << "File:       " << *database << '\n' << "Format:     " << FormatName(db.Format());
    if (db.Format() == DatabaseFormat::kFormat2) {
      const vault::KdfParams cost = db.KeyCost();
      // Dividing by 1024.0 prints MiB with a fraction where needed: 65536 KiB shows as 64 and 1536
      // KiB as 1.5.
      std::cout << " (key: Argon2id, " << cost.memoryKiB / 1024.0 << " MiB, " << cost.passes
                << " passes; XChaCha20-Poly1305, authenticated)\n";
      std::cout << "Database:   ";
      // The database id is printed as two lower-case hex digits per byte; the 3-byte buffer holds
      // two digits and the terminator.
      for (const std::uint8_t b : db.Info().id) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        std::cout << hex;
      }
      std::cout << '\n';
    } else {
      std::cout << " (" << kWeakFormat << "; quillet-cli upgrade moves it to format 2)\n";
    }
    const RecordLimits& limits = db.Limits();
    std::cout << "Categories: " << db.Categories().size() << '\n'
              << "Accounts:   " << accounts << '\n'
              << "Limits:     name " << limits.name << ", user name " << limits.account << ", password "
              << limits.password << ", URL " << limits.url << ", remark " << limits.remark << " bytes\n";
  });
}

void RegisterUpgrade(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database;
    KeyCostOptions cost;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "upgrade",
      "Rewrite a format-1 database in format 2 (memory-hard key, authenticated); the old file is kept beside it",
      o->database);
  o->cost.Add(cmd);
  cmd->callback([o, &context] {
    const std::string& path = o->database;
    // Cost yields nullopt for options it rejects; the command then fails before any password is
    // asked for.
    const std::optional<vault::KdfParams> cost = o->cost.Cost(vault::kDefaultKdf);
    if (!cost) {
      context.exitStatus = kExitFailure;
      return;
    }
    const auto key = ReadPasswordOf(context, path);
    if (!key) {
      context.exitStatus = kExitFailure;
      return;
    }
    // The backup path is worked out before the change, so the success message below can name it.
    const std::string backup = KeptCopyPath(path, "format1");
    bool already = false;
    // A file already in format 2 returns kNone with already set: the exit status is success and
    // nothing is copied or rewritten.
    context.exitStatus = ChangeDatabase(context, path, *key, [&](PswDatabase& db) -> std::optional<int> {
      if (db.Format() == DatabaseFormat::kFormat2) {
        already = true;
        return database_message::kNone;
      }
      // The old bytes are copied aside before the format changes; when the copy fails, nullopt
      // stops the change after CopyAside's message.
      if (!CopyAside(path, backup)) return std::nullopt;
      // The new key cost is set before ChangeFormat, so the format-2 key is derived at the
      // requested cost.
      db.SetNewKeyCost(*cost);
      const int message = db.ChangeFormat(DatabaseFormat::kFormat2);
      // A failed conversion removes the copy it just made, so no stray copy is left behind.
      if (message != database_message::kNone) std::remove(backup.c_str());
      return message;
    });
    if (context.exitStatus != kExitOk) return;
    if (already) {
      std::cout << path << " is in format 2 already; nothing was changed\n";
      return;
    }
    std::cout << path << " is now in format 2.\n"
              << "The old file is kept as " << backup << ", in " << kWeakFormat
              << ". Delete it once you no longer need it.\n";
  });
}

void RegisterDowngrade(CLI::App& app, CliContext& context) {
  auto database = std::make_shared<std::string>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "downgrade",
      "Rewrite a format-2 database in format 1 (for older programs); refuses when records are over its limits",
      *database);
  cmd->callback([database, &context] {
    const std::string& path = *database;
    const auto key = ReadPasswordOf(context, path);
    if (!key) {
      context.exitStatus = kExitFailure;
      return;
    }
    const std::string backup = KeptCopyPath(path, "format2");
    bool already = false;
    context.exitStatus = ChangeDatabase(context, path, *key, [&](PswDatabase& db) -> std::optional<int> {
      if (db.Format() == DatabaseFormat::kFormat1) {
        already = true;
        return database_message::kNone;
      }
      // Every record is checked against format 1's limits before anything is copied, so a refused
      // downgrade leaves no kept copy.
      const std::vector<OverLimit> over = db.RecordsOver(kFormat1Limits);
      if (!over.empty()) {
        Fail(std::to_string(over.size()) + " record(s) are over format 1's limits; nothing was changed:");
        for (const OverLimit& o : over) {
          // Each offending record gets one line on standard error: its category, a tab and the
          // account when it is an account record, then the field.
          std::cerr << "  " << ToTerminal(o.category->name);
          if (o.account != nullptr) std::cerr << '\t' << ToTerminal(o.account->name);
          // A limit of 0 marks a field that format 1 cannot hold at all; the one-time code is
          // named, and any other such field is reported as extra fields.
          if (FieldLimit(o.field) == 0) {
            std::cerr << '\t' << (o.field == RecordField::kOneTimeCode ? "one-time code" : "extra fields")
                      << " (format 1 holds none)\n";
          } else {
            std::cerr << '\t' << FieldName(o.field) << " (limit " << FieldLimit(o.field) << " bytes)\n";
          }
        }
        return std::nullopt;
      }
      if (!CopyAside(path, backup)) return std::nullopt;
      const int message = db.ChangeFormat(DatabaseFormat::kFormat1);
      if (message != database_message::kNone) std::remove(backup.c_str());
      return message;
    });
    if (context.exitStatus != kExitOk) return;
    if (already) {
      std::cout << path << " is in format 1 already; nothing was changed\n";
      return;
    }
    // The kept format-2 copy is the only place left that holds the record ids and times.
    std::cout << path << " is now in " << kWeakFormat << ".\n"
              << "The format-2 file is kept as " << backup << " (record ids and times are not in format 1).\n";
  });
}

}  // namespace

void RegisterFormatCommands(CLI::App& app, CliContext& context) {
  RegisterInfo(app, context);
  RegisterUpgrade(app, context);
  RegisterDowngrade(app, context);
}

}  // namespace quillet::cli
