// The exchange commands: export to and import from tab-separated text, XML, KeePass
// XML and comma-separated tables. An import merges with the "_NEW" rule and writes
// the database once, at its end; a failed write leaves the file as it was.

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>

#include "database_session.h"
#include "exchange/export_format.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "fs/atomic_file.h"
#include "fs/write_failure_text.h"
#include "text/code_page.h"

namespace quillet::cli {
namespace {

using exchange::ExportFormat;
using exchange::ImportFormat;

const std::map<std::string, ExportFormat> kExportFormats = {{"tsv", ExportFormat::kTabSeparated},
                                                            {"xml", ExportFormat::kXml},
                                                            {"keepass-xml", ExportFormat::kKeePassXml},
                                                            {"csv", ExportFormat::kCsv}};
const std::map<std::string, ImportFormat> kImportFormats = {{"tsv", ImportFormat::kTabSeparated},
                                                            {"xml", ImportFormat::kXml},
                                                            {"csv", ImportFormat::kCsv},
                                                            {"keepass-xml", ImportFormat::kKeePassXml}};

// The export format a file name suggests: XML for ".xml", a table for ".csv", else tab-separated text.
ExportFormat ExportFormatFromExtension(const std::string& path) {
  switch (exchange::FormatFromExtension(path)) {
    case ImportFormat::kXml:
      return ExportFormat::kXml;
    case ImportFormat::kCsv:
      return ExportFormat::kCsv;
    default:
      return ExportFormat::kTabSeparated;
  }
}

// The refusal of a tab-separated export, naming every text it would not bring back.
std::string DescribeTabSeparatedLosses(const std::vector<exchange::TabSeparatedLoss>& losses) {
  std::string text =
      "tab-separated text cannot keep a TAB or a line break, so these would not come back as they "
      "are:";
  for (const exchange::TabSeparatedLoss& loss : losses) {
    text += "\n  " + ToTerminal(loss.category->name);
    if (loss.account != nullptr) text += " / " + ToTerminal(loss.account->name);
    text += ": the " + std::string(FieldName(loss.field));
  }
  return text + "\nnothing was exported; --format xml (or a name ending in .xml) keeps them";
}

void RegisterExport(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, file, format, category, account;
    bool force = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "export",
      "Write the accounts in the clear to FILE (tab-separated text, XML, KeePass XML or a comma-separated table), "
      "readable by you only",
      o->database);
  cmd->add_option("FILE", o->file, "The file to write; an existing one only with --force")->required();
  cmd->add_flag("--force", o->force, "Replace FILE if it exists (its content is lost)");
  cmd->add_option("--format", o->format,
                  "tsv, xml, keepass-xml (for other password keepers) or csv; by default xml for a name ending in "
                  ".xml, csv for .csv, else tsv")
      ->check(CLI::IsMember({"tsv", "xml", "keepass-xml", "csv"}));
  CLI::Option* category = cmd->add_option("--category", o->category, "Only this category (the first of that name)");
  cmd->add_option("--account", o->account, "Only this account of the category")->needs(category);
  cmd->callback([o, &context, cmd] {
    // Refused before the password is asked for: nothing is opened, nothing written.
    struct stat st {};
    if (!o->force && ::lstat(o->file.c_str(), &st) == 0) {
      context.exitStatus = Fail(o->file + " already exists; use --force to replace it");
      return;
    }
    const ExportFormat format = o->format.empty() ? ExportFormatFromExtension(o->file) : kExportFormats.at(o->format);
    PswDatabase db;
    if ((context.exitStatus = OpenDatabase(context, db, o->database)) != kExitOk) return;
    exchange::ExportContent content;
    if (cmd->count("--category") == 0) {
      content = exchange::WholeDatabase(db);
    } else {
      const CategoryRecord* c = FindCategory(db, o->category);
      const AccountRecord* a = c != nullptr && cmd->count("--account") != 0 ? FindAccount(*c, o->account) : nullptr;
      if (c == nullptr || (cmd->count("--account") != 0 && a == nullptr)) {
        context.exitStatus = kExitFailure;
        return;
      }
      content = a != nullptr ? exchange::OneAccount(*c, *a) : exchange::OneCategory(*c);
    }
    // Tab-separated text has no quoting: a file that would read back otherwise is not written.
    if (format == ExportFormat::kTabSeparated) {
      const std::vector<exchange::TabSeparatedLoss> losses = exchange::TabSeparatedLosses(content);
      if (!losses.empty()) {
        context.exitStatus = Fail(DescribeTabSeparatedLosses(losses));
        return;
      }
    }
    if (!exchange::WriteExportFile(o->file, content, format)) {
      context.exitStatus = Fail(fs::DescribeWriteFailure(o->file, fs::LastWriteReport()) + "; nothing was exported");
      return;
    }
    const exchange::ExportSummary summary = exchange::Summarize(content);
    std::cout << "exported " << summary.categories << " categories and " << summary.accounts << " accounts to "
              << o->file << '\n';
    std::cerr << "quillet-cli: " << o->file
              << " holds every password in the clear (readable by you only); delete it when you are done\n";
  });
}

// The counts of an import, and the categories that received "_NEW" accounts.
void PrintImportReport(const exchange::ImportReport& report) {
  std::cout << exchange::DescribeImportReport(report);
  if (report.suffixedCategories.empty()) return;
  std::cout << "categories with accounts added under \"_NEW\": ";
  for (std::size_t i = 0; i < report.suffixedCategories.size(); ++i) {
    std::cout << (i == 0 ? "" : ", ") << ToTerminal(report.suffixedCategories[i]);
  }
  std::cout << '\n';
}

// Where the line about each entry not taken as the file holds it goes: standard
// error, or a file written whole and readable by its owner only, opened before the
// import so that a folder that refuses it costs nothing.
class EntryNotes {
 public:
  // False after a message when the report file cannot be made.
  bool Open(const std::string& path) {
    path_ = path;
    if (path.empty()) return true;
    if (writer_.Open(path, fs::kPrivateFileMode)) {
      writer_.SetFinalMode(fs::kPrivateFileMode);  // it names the file's entries, whatever it replaces allowed
      return true;
    }
    Fail(fs::DescribeWriteFailure(path, fs::LastWriteReport()) + "; nothing was imported");
    return false;
  }
  // False after a message when the report file cannot be written (the import stays).
  bool Write(const std::string& notes) {
    if (path_.empty()) {
      std::cerr << notes;
      return true;
    }
    if (writer_.Write(notes.data(), notes.size()) && writer_.Commit()) return true;
    Fail(fs::DescribeWriteFailure(path_, fs::LastWriteReport()) +
         "; the import itself was saved, and standard output says what it took");
    return false;
  }

 private:
  std::string path_;
  fs::AtomicFileWriter writer_;
};

void RegisterImport(CLI::App& app, CliContext& context) {
  struct Options {
    std::string database, file, format, category, report;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = AddDatabaseCommand(
      app, "import",
      "Merge the accounts of FILE into the database: identical accounts are skipped, changed ones are added as "
      "NAME_NEW; the database is written once, at the end",
      o->database);
  cmd->add_option("FILE", o->file, "The file to read")->required();
  cmd->add_option("--format", o->format,
                  "tsv, xml, csv (a table with a header row) or keepass-xml; by default from the name's extension, "
                  "else xml for a file that starts with '<', else tsv; xml whose root element is KeePassFile is read "
                  "as keepass-xml")
      ->check(CLI::IsMember({"tsv", "xml", "csv", "keepass-xml"}));
  cmd->add_option("--category", o->category,
                  "csv and keepass-xml: the category that receives every account (default: each account's folder, "
                  "else the file's name); tsv and xml: import only the accounts of this category");
  cmd->add_option("--report", o->report,
                  "Write the line about each entry not taken, or not taken as the file holds it, to this file "
                  "(readable by you only) instead of standard error");
  cmd->callback([o, &context, cmd] {
    const ImportFormat format =
        o->format.empty() ? exchange::DetectImportFormat(o->file) : kImportFormats.at(o->format);
    // Tables and KeePass files sort accounts into folders; a named category takes them all.
    exchange::FolderRule folders;
    const bool oneCategory = cmd->count("--category") != 0;
    if (oneCategory) {
      const auto ansi = FromTerminal(o->category, "category name");
      if (!ansi || !CheckText(RecordField::kCategoryName, *ansi)) {
        context.exitStatus = kExitFailure;
        return;
      }
      folders.fileCategory.assign(*ansi);
      folders.useFolders = false;
    } else {
      folders.fileCategory = exchange::CategoryNamedAfter(o->file);
    }
    // Texts are taken up to the limits of the database's format, known from the file.
    folders.limits = LimitsOf(FormatOfFile(o->database));
    // The file is read before the password is asked for, so that a wrong file costs nothing.
    exchange::ParsedFile file;
    switch (exchange::ReadImportFile(o->file, format, folders, file)) {
      case exchange::ReadStatus::kOk:
        break;
      case exchange::ReadStatus::kCannotOpen:
        context.exitStatus = Fail("cannot open " + o->file + "; nothing was imported");
        return;
      case exchange::ReadStatus::kCannotLoad:
        context.exitStatus =
            Fail("cannot load " + o->file + ": not well-formed XML, or in an unknown encoding; nothing was imported");
        return;
      case exchange::ReadStatus::kNotExchangeFile:
        context.exitStatus =
            Fail(o->file + " is not an exchange file in this format, or holds no accounts; nothing was imported");
        return;
      case exchange::ReadStatus::kEncryptedValues:
        context.exitStatus = Fail(o->file +
                                  " holds passwords still enciphered by the database it came from; export it again "
                                  "as plain XML; nothing was imported");
        return;
    }
    // Tab-separated text and XML name their categories: --category picks one of them.
    // (A KeePass file read as XML has put every account there already.)
    if (oneCategory && (format == ImportFormat::kTabSeparated || format == ImportFormat::kXml)) {
      auto& entries = file.entries;
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const auto& e) { return e.category != folders.fileCategory; }),
                    entries.end());
    }
    EntryNotes report;
    if (!report.Open(o->report)) {
      context.exitStatus = kExitFailure;
      return;
    }
    bool entriesLeft = false;
    std::string notes;
    context.exitStatus = ChangeDatabase(context, o->database, [&](PswDatabase& db) -> std::optional<int> {
      entriesLeft = false;
      exchange::ImportSession session(db);
      session.MergeAll(file);
      const int message = session.Commit();
      if (message == database_message::kNone) {
        PrintImportReport(session.Report());
        notes = exchange::DescribeImportNotes(session.Report());
        entriesLeft = !session.Report().AllKept();
      } else if (message != database_message::kChangedOnDisk) {
        Fail(DescribeFailure(message, o->database, true) + "; nothing was imported");
        return std::nullopt;
      }
      return message;
    });
    if (context.exitStatus != kExitOk) return;
    if (!report.Write(notes)) {
      context.exitStatus = kExitFailure;
    } else if (entriesLeft) {
      context.exitStatus = kExitImportIncomplete;
    }
  });
}

}  // namespace

void RegisterExchangeCommands(CLI::App& app, CliContext& context) {
  RegisterExport(app, context);
  RegisterImport(app, context);
}

}  // namespace quillet::cli
