// Import of 10 000 accounts into a database of 100 000, through the core (read,
// merge, one save) and through quillet-cli (which also opens the database), beside
// the time of one save of that database. The file imported holds 8 000 new accounts,
// 1 000 identical ones and 1 000 changed ones (added under "_NEW").
// Usage: bench_import [QUILLET_CLI]   (without it, the command-line run is skipped)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/password_database.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"

namespace {

using namespace quillet;
using Clock = std::chrono::steady_clock;

// Base accounts are numbered 0 to 99 999, so the 8 000 new accounts in the import file start at
// index 100 000 and cannot match any existing name.
constexpr int kDatabaseAccounts = 100000;
constexpr int kImportedAccounts = 10000;
constexpr int kAccountsPerCategory = 50;
constexpr const char* kPassword = "bench-password";
constexpr int kRounds = 3;

// Each line starts with a tab, so its first column is empty. The suffix goes only on the password,
// so a suffixed line differs from the base account in that field alone.
std::string AccountLine(int i, const std::string& passwordSuffix) {
  const std::string n = std::to_string(i);
  return "\taccount " + n + "\tuser" + n + "@example.org\tPw-" + n + passwordSuffix + "\thttps://www.example-" + n +
         ".org/login\tremark of account number " + n + "\r\n";
}

// Tab-separated text of accounts [first, last), 50 to a category, with a password suffix.
std::string Accounts(int first, int last, const std::string& passwordSuffix) {
  std::string out;
  for (int i = first; i < last; ++i) {
    // A range that starts inside a category still opens with its category line. For example,
    // Accounts(1000, 2000) begins with "category 20", and Accounts(100000, 108000) begins with
    // "category 2000", a name the base (categories 0 to 1999) lacks.
    if (i == first || i % kAccountsPerCategory == 0)
      out += "category " + std::to_string(i / kAccountsPerCategory) + "\r\n";
    out += AccountLine(i, passwordSuffix);
  }
  return out;
}

// The stream opens in truncate mode, so the second Write replaces the base's text with the import
// file.
void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The vector is taken by value, so sorting leaves the caller's figures unchanged. With kRounds = 3
// this picks the second of three. An empty vector would index out of range, which is why the
// command-line figures are printed only when non-empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs quillet-cli with the password on standard input and `arguments` after the
// command; false when it fails.
bool RunCli(const std::string& cli, const std::string& arguments) {
  // The password reaches the program through a pipe and its output is discarded. The status
  // std::system returns is the pipeline's, which is quillet-cli's as the last command.
  const std::string command =
      "printf '%s\\n' '" + std::string(kPassword) + "' | '" + cli + "' --password-stdin " + arguments + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quillet-bench-import-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string base = (folder / "base.psw").string();
  const std::string work = (folder / "work.psw").string();
  const std::string file = (folder / "import.txt").string();

  // The database: 100 000 accounts, made with one import into an empty database.
  Write(file, Accounts(0, kDatabaseAccounts, ""));
  {
    PswDatabase db;
    db.Create(base, SecureString(kPassword));
    exchange::ParsedFile parsed;
    exchange::ReadImportFile(file, exchange::ImportFormat::kTabSeparated, {}, parsed);
    exchange::ImportSession session(db);
    session.MergeAll(parsed);
    if (session.Commit() != 0) {
      std::fprintf(stderr, "cannot write %s\n", base.c_str());
      return 1;
    }
  }
  // The file: 1 000 identical, 1 000 changed, 8 000 new accounts.
  Write(file, Accounts(0, 1000, "") + Accounts(1000, 2000, "-changed") +
                  Accounts(kDatabaseAccounts, kDatabaseAccounts + kImportedAccounts - 2000, ""));

  std::vector<double> save, core, cli, cliOpen;
  exchange::ImportReport report;
  for (int round = 0; round < kRounds; ++round) {
    // Every round starts again from the untouched base. Otherwise the second round would find all
    // 10 000 accounts already present and only count them as identical.
    std::filesystem::copy_file(base, work, std::filesystem::copy_options::overwrite_existing);
    PswDatabase db;
    if (db.Open(work, SecureString(kPassword)) != 0) return 1;
    // This lone save of the just-opened 100 000-account database is the unit the other timings are
    // divided by.
    auto t0 = Clock::now();
    db.SaveDatabase();
    save.push_back(Ms(Clock::now() - t0));

    // The core timing spans reading the text file, merging it and the single commit, but not the
    // open.
    t0 = Clock::now();
    exchange::ParsedFile parsed;
    exchange::ReadImportFile(file, exchange::ImportFormat::kTabSeparated, {}, parsed);
    exchange::ImportSession session(db);
    session.MergeAll(parsed);
    if (session.Commit() != 0) return 1;
    core.push_back(Ms(Clock::now() - t0));
    // Only the last round's counts are kept; every round imports the same file into the same base.
    report = session.Report();

    if (argc > 1) {
      // The core import above rewrote work, so it is copied from base again before the
      // command-line runs.
      std::filesystem::copy_file(base, work, std::filesystem::copy_options::overwrite_existing);
      t0 = Clock::now();
      // Timing an ls separately shows how much of the command-line import is just opening the
      // database.
      if (!RunCli(argv[1], "ls '" + work + "'")) return 1;
      cliOpen.push_back(Ms(Clock::now() - t0));
      t0 = Clock::now();
      if (!RunCli(argv[1], "import '" + work + "' '" + file + "'")) return 1;
      cli.push_back(Ms(Clock::now() - t0));
    }
  }
  std::filesystem::remove_all(folder);

  std::printf("Import of %d accounts into a database of %d (median of %d rounds, ms)\n", kImportedAccounts,
              kDatabaseAccounts, kRounds);
  std::printf("  added %zu, identical %zu, added with \"_NEW\" %zu\n", report.added, report.identical, report.suffixed);
  const double oneSave = Median(save);
  std::printf("  %-44s %10.1f\n", "one save of the database", oneSave);
  std::printf("  %-44s %10.1f  (%.2f saves; goal under 2000 ms)\n", "import through the core (read, merge, save)",
              Median(core), Median(core) / oneSave);
  if (!cli.empty()) {
    std::printf("  %-44s %10.1f  (%.2f saves)\n", "quillet-cli ls: opening the database alone", Median(cliOpen),
                Median(cliOpen) / oneSave);
    std::printf("  %-44s %10.1f  (%.2f saves; goal under 2000 ms)\n", "import through quillet-cli (open included)",
                Median(cli), Median(cli) / oneSave);
  }
  // Each added or suffixed account would cost one save. With the expected 8 000 added and 1 000
  // suffixed, that is 9 000 times the single-save time.
  std::printf("  %-44s %10.0f  (one save per added account, as before)\n", "estimated, saving after every addition",
              oneSave * static_cast<double>(report.added + report.suffixed));
  return 0;
}
