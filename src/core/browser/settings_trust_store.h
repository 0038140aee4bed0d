#pragma once
// The trust of one database kept in the settings file, enciphered like the recent
// list: one text setting per database in section "Browser", named from a digest of
// the database's path, holding a small JSON document.

#include <string>
#include <utility>
#include <vector>

#include "browser/trust_store.h"

namespace quillet::browser {

class SettingsTrustStore : public TrustStore {
 public:
  explicit SettingsTrustStore(std::string databasePath);

  std::string DatabaseHash() override;
  std::vector<BrowserConnection> Connections() override;
  bool AddConnection(const BrowserConnection& connection) override;
  bool RemoveConnection(std::string_view id) override;
  SiteAccess Access(std::string_view site) override;
  bool SetAccess(std::string_view site, SiteAccess access) override;

  // The answers kept for good, site by site.
  std::vector<std::pair<std::string, SiteAccess>> Sites();
  // Erases everything kept for this database (after it moved into the file).
  void Forget();

  // The settings key of a database path.
  static std::string KeyFor(const std::string& databasePath);

 private:
  std::string key_;
};

}  // namespace quillet::browser
