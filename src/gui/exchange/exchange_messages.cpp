#include "exchange/exchange_messages.h"

#include "app/ansi_text.h"
#include "app/message_format.h"
#include "app/string_ids.h"

namespace quillet {
namespace {

QString Number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

QString ExportResultText(const ResourceSet& res, const exchange::ExportSummary& summary, const QString& path,
                         exchange::ExportFormat format) {
  QString text =
      FormatMessage(res.String(exchange_text::kExported), {Number(summary.categories), Number(summary.accounts), path});
  if (format == exchange::ExportFormat::kTabSeparated && summary.remarksWithLineBreak != 0) {
    text += FormatMessage(res.String(exchange_text::kLineBreakRemarks), {Number(summary.remarksWithLineBreak)});
  }
  return text;
}

QString ImportResultText(const ResourceSet& res, const exchange::ImportReport& report) {
  using exchange::NotTakenReason;
  QString text = FormatMessage(
      res.String(exchange_text::kImported),
      {Number(report.added), Number(report.identical), Number(report.suffixed), Number(report.NotTakenTotal())});
  // One line per reason, in the order of NotTakenReason.
  for (int reason = 0; reason < static_cast<int>(NotTakenReason::kCount); ++reason) {
    const std::size_t n = report.notTaken[reason];
    if (n != 0) text += FormatMessage(res.String(exchange_text::kFirstReason + reason), {Number(n)});
  }
  const std::size_t counted[] = {report.folderTooLong, report.history, report.recycled};
  for (int i = 0; i < 3; ++i) {
    if (counted[i] != 0) text += FormatMessage(res.String(exchange_text::kFolderTooLong + i), {Number(counted[i])});
  }
  if (!report.suffixedCategories.empty()) {
    QStringList names;
    for (const SecureString& name : report.suffixedCategories) names << FromAnsi(name);
    text += QStringLiteral("\n\n") +
            FormatMessage(res.String(string_id::kSuffixedAccounts), {names.join(QStringLiteral(", "))});
  }
  return text;
}

}  // namespace quillet
