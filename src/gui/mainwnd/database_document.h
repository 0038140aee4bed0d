#pragma once
// The open database: at most one, open exactly while the model holds a file path.
// Opening, creating, closing and re-keying it, each under the wait cursor and with
// its message; the model's operations (which save as they change the lists) run
// under the wait cursor through Saving.

#include <QString>

#include <string>
#include <utility>

#include "database/password_database.h"
#include "mainwnd/window_context.h"

namespace quillet {

class DatabaseDocument {
 public:
  explicit DatabaseDocument(const WindowContext& context) : context_(context) {}
  ~DatabaseDocument() { db_.Close(); }
  DatabaseDocument(const DatabaseDocument&) = delete;
  DatabaseDocument& operator=(const DatabaseDocument&) = delete;

  PswDatabase& Database() { return db_; }
  const PswDatabase& Database() const { return db_; }
  bool IsOpen() const { return db_.IsOpen(); }
  // The open database's path (empty while none is open).
  QString FilePath() const;

  // Runs `operation` on the database under the wait cursor and gives its result.
  template <class Operation>
  auto Saving(Operation operation) {
    WaitCursor wait(context_.ui);
    return operation(db_);
  }

  // Shows the message of a database operation (a database_message ID) in a message
  // box; true for 0, which shows nothing.
  bool ShowMessage(int message) const;
  // Writes the lists to the open database's file; false, after its message, when
  // that fails or no database is open. The lists stay as they are either way.
  bool Save();
  // Opens `path` (bytes of the file system's own encoding) with `keyText` in place of
  // whatever is open; the database message of the attempt, shown unless it is 0. A
  // failed open leaves the model without a database.
  int Open(std::string path, SecureString keyText);
  // Creates the database at `path` and keeps it open, also when its first save
  // failed: the message is shown, and the next change tries again.
  void Create(std::string path, SecureString keyText);
  // Re-keys the open database. After a failed save (its message shown) the new key
  // text stays in use: the next change writes the file under it.
  void ChangeKey(SecureString keyText);
  void Close() { db_.Close(); }

 private:
  WindowContext context_;
  PswDatabase db_;
};

}  // namespace quillet
