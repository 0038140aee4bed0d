/*
 * Builds the texts shown after a failed database save or export from string-table entries and the
 * file writer's last report. That report is read when the text is built, so the text describes
 * whichever write ran last.
 */
#include "app/write_failure_texts.h"

#include "app/message_format.h"
#include "database/password_database.h"
#include "exchange/exchange_messages.h"
#include "fs/atomic_file.h"

namespace quillet {
namespace {

// Whether the last save failed part way through an in-place write.
bool LastSaveMayHaveDamaged(int message) {
  // The report covers the last write of any kind, so it counts only when the message itself is the
  // file failure.
  return message == database_message::kFileFailed && fs::LastWriteReport().outcome == fs::WriteOutcome::kMayBeDamaged;
}

}  // namespace

QString DatabaseMessageText(const ResourceSet& res, int message) {
  QString text = res.String(message);
  if (LastSaveMayHaveDamaged(message)) {
    text += QLatin1Char('\n') +
            FormatMessage(res.String(kMayBeDamagedText), {QString::fromStdString(fs::LastWriteReport().copy)});
  }
  return text;
}

QString ImportTakenBackText(const ResourceSet& res, int saveMessage) {
  // Here the import's wrapping text is dropped, and the message that names the last good copy is
  // shown on its own.
  if (LastSaveMayHaveDamaged(saveMessage)) return DatabaseMessageText(res, saveMessage);
  return FormatMessage(res.String(exchange_text::kImportTakenBack), {res.String(saveMessage)});
}

// Only a folder refusal gets its own text. Every other outcome shows the path with entry 10046.
QString ExportFailureText(const ResourceSet& res, const QString& path) {
  const fs::WriteReport& report = fs::LastWriteReport();
  if (report.outcome == fs::WriteOutcome::kFolderRefused) {
    return FormatMessage(res.String(kFolderRefusedText), {QString::fromStdString(report.folder)});
  }
  return FormatMessage(res.String(10046), {path});
}

}  // namespace quillet
