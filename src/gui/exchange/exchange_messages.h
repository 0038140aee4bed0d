#pragma once
// The texts the export and import commands end with, from the active resource set.

#include <QString>

#include "exchange/export_format.h"
#include "exchange/import_session.h"
#include "resource_set.h"

namespace quillet {

// The texts the exchange commands add to the string table.
namespace exchange_text {
inline constexpr int kExported = 61820;           // counts, path, "in the clear"
inline constexpr int kLineBreakRemarks = 61821;   // remarks tab-separated text cannot keep
inline constexpr int kImported = 61822;           // the four counts
inline constexpr int kFirstReason = 61823;        // 61823 ... 61828: a line per reason
inline constexpr int kNotAnExchangeFile = 61829;  // with the path; nothing imported
inline constexpr int kImportTakenBack = 61835;    // the save's message; nothing imported
inline constexpr int kEncryptedValues = 61836;    // with the path; a KeePass file still enciphered
inline constexpr int kFolderTooLong = 61837;      // then history (61838) and recycled (61839) entries
inline constexpr int kReadAs = 61850;             // the format a refused file was read as
inline constexpr int kReplaceFile = 10075;        // the file tool's "replace the target?"
}  // namespace exchange_text

// 61820: what was exported where, and that the file holds every secret in the
// clear; for tab-separated text with remarks holding line breaks, 61821 after it.
QString ExportResultText(const ResourceSet& res, const exchange::ExportSummary& summary, const QString& path,
                         exchange::ExportFormat format);

// 61822 with the counts, a line per reason for entries not taken (61823 ... 61828),
// lines for accounts put in the file's category and entries left out (61837 ... 61839),
// and 10049 with the categories that received suffixed accounts, joined by ", ".
QString ImportResultText(const ResourceSet& res, const exchange::ImportReport& report);

}  // namespace quillet
