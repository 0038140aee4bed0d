#pragma once
// Reading an exchange file for an import, in one of the formats the import takes,
// and the summary of an import in English (for quillet-cli).

#include <optional>
#include <string>

#include "exchange/import_entries.h"
#include "exchange/import_session.h"

namespace quillet::exchange {

enum class ImportFormat { kTabSeparated, kXml, kCsv };

// The format a file name's extension suggests: ".xml" XML, ".csv" a table, anything
// else tab-separated text (the letter case of the extension does not matter).
ImportFormat FormatFromExtension(const std::string& path);
// The format of the file at `path`: ".xml", ".csv", ".txt" and ".tsv" decide by the
// extension; any other name by the content: a "<" first, after an optional UTF-8
// byte order mark, is XML, anything else (an unreadable file too) tab-separated text.
ImportFormat DetectImportFormat(const std::string& path);

// Reads and parses the file at `path`. A table's accounts all go to `csvCategory`.
ReadStatus ReadImportFile(const std::string& path, ImportFormat format, const SecureString& csvCategory,
                          ParsedFile& out);

// The counts of an import, one per line: added, skipped as identical, added with
// "_NEW", and the entries not taken with their reasons.
std::string DescribeImportReport(const ImportReport& report);
// English text for a reason an entry was not taken.
const char* DescribeNotTaken(NotTakenReason reason) noexcept;

}  // namespace quillet::exchange
