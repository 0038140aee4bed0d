/*
 * Formats the export and import outcome messages from resource strings, with counts and paths as
 * arguments. Field names and the per-reason and per-kind lines come from string IDs offset from a
 * first ID by an enum value, so those enums' orders must match the string tables.
 */
#include "exchange/exchange_messages.h"

#include "app/ansi_text.h"
#include "app/message_format.h"
#include "app/string_ids.h"

namespace quillet {
namespace {

QString Number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

QString ExportResultText(const ResourceSet& res, const exchange::ExportSummary& summary, const QString& path) {
  return FormatMessage(res.String(exchange_text::kExported),
                       {Number(summary.categories), Number(summary.accounts), path});
}

QString FieldNameText(const ResourceSet& res, RecordField field) {
  const int index = static_cast<int>(field);
  // Fields from kFieldName on take extra-field strings counted from kFieldName, and earlier fields
  // index the basic field names. For example, kFieldName itself gives kFirstExtraFieldName.
  const int extra = index - static_cast<int>(RecordField::kFieldName);
  return res.String(extra >= 0 ? exchange_text::kFirstExtraFieldName + extra : exchange_text::kFirstFieldName + index);
}

QString TabSeparatedLossText(const ResourceSet& res, const std::vector<exchange::TabSeparatedLoss>& losses) {
  QStringList lines;
  for (const exchange::TabSeparatedLoss& loss : losses) {
    QString line = FromAnsi(loss.category->name);
    // A loss with no account is listed under its category name alone.
    if (loss.account != nullptr) line += QStringLiteral(" / ") + FromAnsi(loss.account->name);
    lines << line + QStringLiteral(": ") + FieldNameText(res, loss.field);
  }
  return FormatMessage(res.String(exchange_text::kTabSeparatedLosses), {lines.join(QLatin1Char('\n'))});
}

QString ImportResultText(const ResourceSet& res, const exchange::ImportReport& report) {
  using exchange::NotTakenReason;
  QString text = FormatMessage(
      res.String(exchange_text::kImported),
      {Number(report.added), Number(report.identical), Number(report.suffixed), Number(report.NotTakenTotal())});
  // One line per reason, in the order of NotTakenReason.
  for (int reason = 0; reason < static_cast<int>(NotTakenReason::kCount); ++reason) {
    const std::size_t n = report.notTaken[reason];
    // Reasons with a zero count add no line.
    if (n != 0) text += FormatMessage(res.String(exchange_text::kFirstReason + reason), {Number(n)});
  }
  // These three counts use consecutive strings that start at kFolderTooLong, in this order.
  const std::size_t counted[] = {report.folderTooLong, report.history, report.recycled};
  for (int i = 0; i < 3; ++i) {
    if (counted[i] != 0) text += FormatMessage(res.String(exchange_text::kFolderTooLong + i), {Number(counted[i])});
  }
  // In the same way, each nonzero unheld kind adds the line of its own string.
  for (int kind = 0; kind < static_cast<int>(exchange::Unheld::kCount); ++kind) {
    if (report.unheld[kind] != 0) {
      text += FormatMessage(res.String(exchange_text::kFirstUnheld + kind), {Number(report.unheld[kind])});
    }
  }
  if (report.fieldsInRemark != 0) {
    text += FormatMessage(res.String(exchange_text::kFieldsInRemark), {Number(report.fieldsInRemark)});
  }
  // The names in suffixedCategories follow after a blank line, separated by commas.
  if (!report.suffixedCategories.empty()) {
    QStringList names;
    for (const SecureString& name : report.suffixedCategories) names << FromAnsi(name);
    text += QStringLiteral("\n\n") +
            FormatMessage(res.String(string_id::kSuffixedAccounts), {names.join(QStringLiteral(", "))});
  }
  return text;
}

}  // namespace quillet
