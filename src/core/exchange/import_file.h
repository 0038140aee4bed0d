#pragma once
// Reading an exchange file for an import, in one of the formats the import takes,
// and the summary of an import in English (for quillet-cli).

#include <optional>
#include <string>

#include "exchange/import_entries.h"
#include "exchange/import_session.h"

namespace quillet::exchange {

enum class ImportFormat { kTabSeparated, kXml, kCsv, kKeePassXml };

// The format a file name's extension suggests: ".xml" XML, ".csv" a table, anything
// else tab-separated text (the letter case of the extension does not matter).
ImportFormat FormatFromExtension(const std::string& path);
// The format of the file at `path`: ".xml", ".csv", ".txt" and ".tsv" decide by the
// extension; any other name by the content: a "<" first, after an optional UTF-8
// byte order mark, is XML, anything else (an unreadable file too) tab-separated text.
ImportFormat DetectImportFormat(const std::string& path);

// The category named after a file: its name without folder and extension, in the
// code page, cut to a category name's limit between characters ("Imported" when
// nothing is left).
SecureString CategoryNamedAfter(const std::string& path);

// Reads and parses the file at `path`. XML whose document element is KeePassFile is
// read as KeePass XML. Tables and KeePass files file their accounts as `folders`
// says; tab-separated text and XML name their categories themselves.
ReadStatus ReadImportFile(const std::string& path, ImportFormat format, const FolderRule& folders, ParsedFile& out);

// The counts of an import, one per line: added, skipped as identical, added with
// "_NEW", and the entries not taken with their reasons.
std::string DescribeImportReport(const ImportReport& report);
// English text for a reason an entry was not taken.
const char* DescribeNotTaken(NotTakenReason reason) noexcept;
// The report's line about one entry, in English, e.g. "line 7: Mail / home: not
// taken: its password is 40 bytes, over the limit of 32". Names are given in UTF-8
// with control characters written as escapes, so that each note stays one line.
std::string DescribeImportNote(const ImportNote& note);
// Every note of an import, one line each.
std::string DescribeImportNotes(const ImportReport& report);

}  // namespace quillet::exchange
