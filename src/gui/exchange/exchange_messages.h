#pragma once
// The texts the export and import commands end with, from the active resource set.

#include <QString>

#include "exchange/export_format.h"
#include "exchange/import_session.h"
#include "resource_set.h"

namespace quillet {

// The texts the exchange commands add to the string table.
namespace exchange_text {
inline constexpr int kExported = 61820;             // counts, path, "in the clear"
inline constexpr int kImported = 61822;             // the four counts
inline constexpr int kFirstReason = 61823;          // 61823 ... 61828: a line per reason
inline constexpr int kNotAnExchangeFile = 61829;    // with the path; nothing imported
inline constexpr int kImportTakenBack = 61835;      // the save's message; nothing imported
inline constexpr int kEncryptedValues = 61836;      // with the path; a KeePass file still enciphered
inline constexpr int kFolderTooLong = 61837;        // then history (61838) and recycled (61839) entries
inline constexpr int kReadAs = 61850;               // the format a refused file was read as
inline constexpr int kReplaceFile = 10075;          // the file tool's "replace the target?"
inline constexpr int kFirstFieldName = 62400;       // 62400 ... 62405: the fields, in RecordField order
inline constexpr int kTabSeparatedLosses = 62406;   // the texts tab-separated text would not bring back
inline constexpr int kFirstUnheld = 62440;          // 62440 ... 62444: what accounts cannot hold, per kind
inline constexpr int kFieldsInRemark = 62445;       // entries whose own fields went to the remark
inline constexpr int kFirstExtraFieldName = 62800;  // 62800 ... 62802: field name, field value, one-time code
}  // namespace exchange_text

// 61820: what was exported where, and that the file holds every secret in the clear.
QString ExportResultText(const ResourceSet& res, const exchange::ExportSummary& summary, const QString& path);

// A field's name in the interface language.
QString FieldNameText(const ResourceSet& res, RecordField field);

// 62406: the question before a tab-separated export that would not read back as it
// is, one line per text ("category / account: field"), never the text itself.
QString TabSeparatedLossText(const ResourceSet& res, const std::vector<exchange::TabSeparatedLoss>& losses);

// 61822 with the counts, a line per reason for entries not taken (61823 ... 61828),
// lines for accounts put in the file's category and entries left out (61837 ... 61839),
// what accounts cannot hold (62440 ... 62444) and fields kept in the remark (62445),
// and 10049 with the categories that received suffixed accounts, joined by ", ".
QString ImportResultText(const ResourceSet& res, const exchange::ImportReport& report);

}  // namespace quillet
