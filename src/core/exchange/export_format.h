#pragma once
// Export of categories and accounts into an exchange file, as tab-separated text or
// XML, or for other password keepers as KeePass XML or a comma-separated table. All
// formats hold every text in the clear.
//
// Tab-separated text: one line per category (its name alone) followed by one line
// per account (TAB name TAB account TAB password TAB URL TAB remark); every line ends
// with CR LF, the last one included. Texts are the code-page bytes as they are, with
// no quoting: a TAB or a CR LF inside a text cannot survive the format, so the front
// ends ask TabSeparatedLosses first and do not write such texts unasked.
//
// XML: a UTF-8 document <VEXIL><CLASS><TITLE/><DATA><ITEM><NAME/><ACCOUNT/>
// <PASSWORD/><URL/><REMARK/></ITEM>...</DATA></CLASS>...</VEXIL>, with no white
// space of its own between elements.

#include <cstddef>
#include <string>
#include <vector>

#include "database/password_database.h"
#include "database/records.h"
#include "secure/wipe.h"

namespace quillet::exchange {

enum class ExportFormat : int { kTabSeparated = 0, kXml = 1, kKeePassXml = 2, kCsv = 3 };

// The XML vocabulary of the exchange format.
namespace xml_names {
inline constexpr const char* kVersion = "1.0";
inline constexpr const char* kEncoding = "UTF-8";
inline constexpr const char* kRoot = "VEXIL";
inline constexpr const char* kCategory = "CLASS";
inline constexpr const char* kCategoryName = "TITLE";
inline constexpr const char* kAccountList = "DATA";
inline constexpr const char* kAccount = "ITEM";
inline constexpr const char* kName = "NAME";
inline constexpr const char* kUserName = "ACCOUNT";
inline constexpr const char* kPassword = "PASSWORD";
inline constexpr const char* kUrl = "URL";
inline constexpr const char* kRemark = "REMARK";
}  // namespace xml_names

// One category in an export: all its accounts, or only `account`.
struct ExportedCategory {
  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;  // null: every account of the category
};
using ExportContent = std::vector<ExportedCategory>;

// Calls f(account) for the accounts of one exported category.
template <class F>
void ForEachAccount(const ExportedCategory& part, F&& f) {
  if (part.account != nullptr) {
    f(*part.account);
    return;
  }
  for (const AccountRecord& account : part.category->accounts) f(account);
}

// A record text in UTF-8 for a file of another program. Record texts come from the
// code page; a byte that is not valid there (which the front ends never store)
// becomes U+FFFD rather than stopping the export.
SecureString ExportedUtf8(const SecureString& ansi);

// The three scopes of an export.
ExportContent WholeDatabase(const PswDatabase& db);
ExportContent OneCategory(const CategoryRecord& category);
ExportContent OneAccount(const CategoryRecord& category, const AccountRecord& account);

// The file's bytes.
SecureString FormatTabSeparated(const ExportContent& content);
SecureString FormatXml(const ExportContent& content);
// The bytes in any of the formats (KeePass XML and comma-separated: see their writers).
SecureString FormatExport(const ExportContent& content, ExportFormat format);

// What an export wrote.
struct ExportSummary {
  std::size_t categories = 0;
  std::size_t accounts = 0;
};
ExportSummary Summarize(const ExportContent& content);

// A text that tab-separated text would not bring back as it is: one holding a TAB
// (the reader ends the field there), a CR LF pair (the reader ends the line there)
// or another control byte (the reader takes the file for binary data). A CR or an
// LF on its own comes back whole.
struct TabSeparatedLoss {
  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;  // null: the category's own name
  RecordField field = RecordField::kCategoryName;
};
// Every such text of an export, in file order; empty when the export reads back whole.
std::vector<TabSeparatedLoss> TabSeparatedLosses(const ExportContent& content);

// Writes the export to `path` atomically (the previous file stays whole on any
// failure), readable and writable by its owner only, also when it replaces a file
// that was readable by others. False when the file could not be written.
bool WriteExportFile(const std::string& path, const ExportContent& content, ExportFormat format);

}  // namespace quillet::exchange
