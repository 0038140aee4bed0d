#pragma once
// The trust of a second-format database kept inside its file (the database entry's
// browser connections and site answers, database/vault_records.h), so that a copy of
// the file, wherever it goes, keeps it. Every change goes through the database's own
// save: the caller's `commit` makes it on the open database and sees it into the
// file (the window through its guarded save, which makes the change again on another
// program's version). The hash comes from the database's id: the same for every copy.

#include <functional>
#include <string>

#include "browser/trust_store.h"
#include "database/password_database.h"

namespace quillet::browser {

class SettingsTrustStore;

class FileTrustStore : public TrustStore {
 public:
  using Edit = std::function<void(vault::BrowserTrust&)>;
  // Makes `edit` on the database and saves it; true when the file holds it.
  using Commit = std::function<bool(const Edit&)>;

  // `database` is open and of the second format for as long as this store is used.
  // Without `commit`, edits are saved with PswDatabase::EditBrowserTrust.
  explicit FileTrustStore(PswDatabase& database, Commit commit = {});

  std::string DatabaseHash() override;
  std::vector<BrowserConnection> Connections() override;
  bool AddConnection(const BrowserConnection& connection) override;
  bool RemoveConnection(std::string_view id) override;
  SiteAccess Access(std::string_view site) override;
  bool SetAccess(std::string_view site, SiteAccess access) override;

  // The hash browsers know a database of this id by: 64 hex digits.
  static std::string HashOf(const RecordId& id);

  // Moves the trust that the settings keep for this database's path into the file,
  // in one save, and erases it from the settings once the file holds it. Connections
  // and sites the file already names keep the file's answer. True when nothing was
  // left to move or all of it moved.
  bool MoveFrom(SettingsTrustStore& settings);

 private:
  bool Save(const Edit& edit);

  PswDatabase& db_;
  Commit commit_;
};

}  // namespace quillet::browser
