/*
 * Holds the window's one database with its unsaved changes and undo steps. Open, Create and Close
 * empty both before acting and then report the path change. Each change goes through Settle, which
 * keeps a repeatable copy of it and lets the unsaved-changes queue read the file again and replay
 * the change. Outcomes go to the listener when one is set, and to a message box otherwise.
 */
#include "mainwnd/database_document.h"

#include <QFile>

#include <memory>

#include "app/write_failure_texts.h"
#include "database/repeatable_changes.h"

namespace quillet {

DatabaseDocument::DatabaseDocument(const WindowContext& context) : context_(context) {
  // From here on, every save checks under the file's lock, waiting up to kLockWait, that the file
  // is still the version this window knows.
  db_.SetSaveGuard(SaveGuard::kLockedUnchangedFile, kLockWait);
}

QString DatabaseDocument::FilePath() const { return QFile::decodeName(QByteArray::fromStdString(db_.Path())); }

bool DatabaseDocument::ShowMessage(int message) const {
  if (message == database_message::kNone) return true;
  context_.Tell(message, DatabaseMessageText(context_.res, message));
  return false;
}

bool DatabaseDocument::Settle(int message, DatabaseChange again) {
  if (message == database_message::kNone) {
    unsaved_.Settle(db_, message, std::move(again));
    return true;
  }
  if (listener_ != nullptr) listener_->BeforeCatchUp();
  const CatchUpResult result = Saving([&](PswDatabase& db) { return unsaved_.Settle(db, message, std::move(again)); });
  if (listener_ != nullptr)
    listener_->CaughtUp(result);
  else
    ShowMessage(result.message);
  // True only when the final message is 0, nothing is queued as unsaved, and the database is still
  // open after catching up.
  return result.message == database_message::kNone && unsaved_.Empty() && db_.IsOpen();
}

void DatabaseDocument::Settle(int message, DatabaseChange again, EditStep step) {
  if (SettleStep(message, std::move(again))) steps_.Record(std::move(step));
}

bool DatabaseDocument::SettleStep(int message, DatabaseChange again) {
  // The flag is shared so that it survives the move of the lambda into the queue. The wrapped
  // change sets it when, replayed on another version, it returns no value (refused). If the change
  // is never replayed, the flag stays false.
  auto refused = std::make_shared<bool>(false);
  DatabaseChange watched = [again = std::move(again), refused](PswDatabase& db) {
    std::optional<int> result = again(db);
    *refused = !result.has_value();
    return result;
  };
  Settle(message, std::move(watched));
  return !*refused && db_.IsOpen();
}

CatchUpResult DatabaseDocument::CatchUp() {
  if (listener_ != nullptr) listener_->BeforeCatchUp();
  return Saving([&](PswDatabase& db) { return unsaved_.CatchUp(db); });
}

bool DatabaseDocument::ReadAgain() {
  const CatchUpResult result = CatchUp();
  if (listener_ != nullptr)
    listener_->CaughtUp(result);
  else
    ShowMessage(result.message);
  return result.reloaded && result.message == database_message::kNone && db_.IsOpen();
}

bool DatabaseDocument::Save() {
  return Settle(Saving([](PswDatabase& db) { return db.SaveDatabase(); }),
                [](PswDatabase& db) -> std::optional<int> { return db.SaveDatabase(); });
}

int DatabaseDocument::Open(std::string path, SecureString keyText) {
  // Both are emptied first, so a failed open leaves no steps or unsaved changes of the previous
  // database.
  unsaved_.Clear();
  steps_.Clear();
  const int message = Saving([&](PswDatabase& db) { return db.Open(std::move(path), std::move(keyText)); });
  ShowMessage(message);
  PathChanged();
  return message;
}

void DatabaseDocument::Create(std::string path, SecureString keyText) {
  unsaved_.Clear();
  steps_.Clear();
  ShowMessage(Saving(
      [&](PswDatabase& db) { return db.Create(std::move(path), std::move(keyText), DatabaseFormat::kFormat2); }));
  PathChanged();
}

void DatabaseDocument::ChangeKey(SecureString keyText) {
  const SecureString again(keyText);
  Settle(Saving([&](PswDatabase& db) { return db.ChangePassword(std::move(keyText)); }),
         repeatable::ChangePassword(again));
}

void DatabaseDocument::Close() {
  unsaved_.Clear();
  steps_.Clear();
  db_.Close();
  PathChanged();
}

void DatabaseDocument::PathChanged() {
  if (listener_ != nullptr) listener_->PathChanged();
}

}  // namespace quillet
