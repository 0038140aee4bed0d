#include "mainwnd/database_document.h"

#include <QFile>

#include "app/write_failure_texts.h"

namespace quillet {

QString DatabaseDocument::FilePath() const { return QFile::decodeName(QByteArray::fromStdString(db_.Path())); }

bool DatabaseDocument::ShowMessage(int message) const {
  if (message == database_message::kNone) return true;
  context_.Tell(message, DatabaseMessageText(context_.res, message));
  return false;
}

bool DatabaseDocument::Save() {
  return ShowMessage(Saving([](PswDatabase& db) { return db.SaveDatabase(); }));
}

int DatabaseDocument::Open(std::string path, SecureString keyText) {
  const int message = Saving([&](PswDatabase& db) { return db.Open(std::move(path), std::move(keyText)); });
  ShowMessage(message);
  return message;
}

void DatabaseDocument::Create(std::string path, SecureString keyText) {
  ShowMessage(Saving([&](PswDatabase& db) { return db.Create(std::move(path), std::move(keyText)); }));
}

void DatabaseDocument::ChangeKey(SecureString keyText) {
  ShowMessage(Saving([&](PswDatabase& db) { return db.ChangePassword(std::move(keyText)); }));
}

}  // namespace quillet
