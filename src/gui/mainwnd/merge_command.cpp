/*
 * Runs the merge command. OnMerge picks a file and hands it to MergeFile, which first reloads
 * pending changes and then asks for the other file's password; AskPasswordAndOpen calls MergeWith
 * with the password given. MergeWith merges and writes through the document, rebuilds the tree and
 * detail panel on success, and turns each outcome into a message. Its flag tells MergeFile whether
 * the open database took in the other file. Only then, and only for a conflict copy of the open
 * file in the same folder, OfferTrash offers to move that copy to the trash.
 */
#include "mainwnd/merge_command.h"

#include <QFileInfo>

#include <cstring>

#include "app/file_chooser.h"
#include "app/file_paths.h"
#include "app/message_format.h"
#include "app/write_failure_texts.h"
#include "database/database_merge.h"
#include "dialogs/database_password_prompt.h"
#include "dialogs/dlg_merge_report.h"
#include "fs/atomic_file.h"
#include "fs/conflict_copies.h"
#include "fs/trash.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/kept_selection.h"
#include "mainwnd/merge_strings.h"
#include "mainwnd/tree_controller.h"

namespace quillet {

void MergeCommand::OnMerge() {
  if (!document_.IsOpen()) {
    context_.Tell(database_message::kNoDatabaseOpen);
    return;
  }
  if (document_.Database().Format() == DatabaseFormat::kFormat1) {
    context_.Tell(merge_text::kUpgradeThisFirst);
    return;
  }
  const QString path = chooser_.SelectFileWithFilter(true, true, {}, FileChooser::Filter::kDatabase);
  if (!path.isEmpty()) MergeFile(path);
}

bool MergeCommand::MergeFile(const QString& path) {
  if (!document_.IsOpen()) return false;
  // MergeFile is public and can be reached without OnMerge, so it repeats the open and format
  // checks itself.
  if (document_.Database().Format() == DatabaseFormat::kFormat1) {
    context_.Tell(merge_text::kUpgradeThisFirst);
    return false;
  }
  // Changes that another program's write kept out of the file go in first: the
  // merge writes the lists as they are.
  if (document_.HasUnsavedChanges()) {
    document_.ReadAgain();
    // ReadAgain may close the document or still leave changes unwritten; either case stops the
    // merge with false before any password is asked.
    if (!document_.IsOpen() || document_.HasUnsavedChanges()) return false;
  }
  // Set only inside MergeWith; it stays false unless the merge ends as merged or as nothing new to
  // take.
  bool merged = false;
  AskPasswordAndOpen(context_.res, context_.ui, &context_.window, path,
                     [&](const SecureString& keyText) { return MergeWith(path, keyText, merged); });
  // A merge that found nothing new also counts as merged, so a conflict copy can still be offered
  // to the trash.
  if (!merged || !document_.IsOpen()) return merged;
  const QFileInfo copy(path);
  const QFileInfo open(document_.FilePath());
  // The trash is offered only when the chosen file lies in the open file's folder and its name
  // marks it as a conflict copy of the open file's name; a copy picked from another folder is left
  // alone.
  if (copy.absolutePath() == open.absolutePath() &&
      fs::IsConflictCopyName(ToFileSystem(open.fileName()), ToFileSystem(copy.fileName())))
    OfferTrash(path);
  return true;
}

int MergeCommand::MergeWith(const QString& path, const SecureString& keyText, bool& merged) {
  // Taken before the merge replaces the lists, so the same selection can be found and selected
  // again in the rebuilt tree.
  const KeptSelection selection(tree_, document_.Database());
  // Saving runs the merge on the database and writes the result; the outcome's status picks the
  // case below.
  const MergeOutcome outcome =
      document_.Saving([&](PswDatabase& db) { return MergeDatabaseFile(db, ToFileSystem(path), keyText); });
  const QString shown = QFileInfo(path).fileName();
  switch (outcome.status) {
    case MergeStatus::kMerged: {
      // The lists are new: the view is built again around them.
      const PswDatabase& db = document_.Database();
      // Emptied before the tree is refilled, so the panel shows nothing from the lists just
      // replaced.
      panel_.Clear();
      tree_.Fill(db.Categories());
      selection.SelectAgain(tree_, db);
      merged = true;
      CDlgMergeReport report(context_.res, outcome.report, shown, &context_.window);
      report.exec();
      return database_message::kNone;
    }
    case MergeStatus::kNothingToTake:
      // Nothing of the other file is missing from the open database, so this also counts as
      // merged.
      merged = true;
      context_.Tell(merge_text::kNothingToTake,
                    FormatMessage(context_.res.String(merge_text::kNothingToTake), {shown}));
      return database_message::kNone;
    case MergeStatus::kUpgradeFirst:
      if (!outcome.upgradeOther) {
        context_.Tell(merge_text::kUpgradeThisFirst);
      } else {
        context_.Tell(merge_text::kUpgradeOtherFirst,
                      FormatMessage(context_.res.String(merge_text::kUpgradeOtherFirst), {shown}));
      }
      return database_message::kNone;
    case MergeStatus::kOtherDatabase:
      context_.Tell(merge_text::kOtherDatabase,
                    FormatMessage(context_.res.String(merge_text::kOtherDatabase), {shown}));
      return database_message::kNone;
    case MergeStatus::kOpenFailed:
      context_.Tell(merge_text::kOtherDidNotOpen, FormatMessage(context_.res.String(merge_text::kOtherDidNotOpen),
                                                                {shown, context_.res.String(outcome.message)}));
      // Only this case hands the opening message back to AskPasswordAndOpen; every other case
      // returns kNone.
      return outcome.message;
    case MergeStatus::kNotOpen:
      context_.Tell(database_message::kNoDatabaseOpen);
      return database_message::kNone;
    case MergeStatus::kSaveFailed: {
      // After an in-place write that failed part way the reason says the file may be
      // damaged and where its last good copy is; otherwise the file is as it was.
      const bool damaged = fs::LastWriteReport().outcome == fs::WriteOutcome::kMayBeDamaged;
      const int text = damaged ? merge_text::kNotWrittenMayBeDamaged : merge_text::kNotWritten;
      context_.Tell(
          text, FormatMessage(context_.res.String(text), {DatabaseMessageText(context_.res, outcome.message), shown}));
      return database_message::kNone;
    }
  }
  return database_message::kNone;
}

void MergeCommand::OfferTrash(const QString& path) {
  const int choice = context_.ui.AskChoice(
      &context_.window, merge_text::kTrashOffer, FormatMessage(context_.res.String(merge_text::kTrashOffer), {path}),
      {context_.res.String(merge_text::kTrashButton), context_.res.String(merge_text::kKeepButton)}, 1);
  // Any answer other than the first button, the trash button, keeps the file where it is.
  if (choice != 0) return;
  const fs::TrashResult result = fs::MoveToTrash(ToFileSystem(path));
  if (result.moved) {
    context_.Tell(merge_text::kTrashed,
                  FormatMessage(context_.res.String(merge_text::kTrashed),
                                {path, QFile::decodeName(QByteArray::fromStdString(result.trashedFile))}));
    return;
  }
  // The reason names the trash location tried and the system's error text for the cause.
  const QString reason = FormatMessage(context_.res.String(merge_text::kTrashReason),
                                       {QFile::decodeName(QByteArray::fromStdString(result.trash)),
                                        QString::fromLocal8Bit(std::strerror(result.cause))});
  context_.Tell(merge_text::kNotTrashed, FormatMessage(context_.res.String(merge_text::kNotTrashed), {path, reason}));
}

}  // namespace quillet
