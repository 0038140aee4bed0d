/*
 * Keeps one database's browser trust as encrypted JSON text in the settings, under a key derived
 * from the database path. Each call loads the document afresh, changes it and writes the whole
 * text back, so nothing is cached between calls. Sites and Forget let FileTrustStore::MoveFrom
 * read this trust and then erase it.
 */
#include "browser/settings_trust_store.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "browser/box_crypto.h"
#include "settings/settings.h"

namespace quillet::browser {
namespace {

constexpr const char* kSection = "Browser";

// Returns a document of the expected shape whatever was stored. Missing, unparsable or mistyped
// parts are replaced by an empty object, array or string, so callers can index them without
// checks.
nlohmann::json Load(const std::string& key) {
  const std::string text = CSettings().ReadEncrypted(kSection, key, "");
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) doc = nlohmann::json::object();
  if (!doc["connections"].is_array()) doc["connections"] = nlohmann::json::array();
  if (!doc["sites"].is_object()) doc["sites"] = nlohmann::json::object();
  if (!doc["hash"].is_string()) doc["hash"] = "";
  return doc;
}

bool Store(const std::string& key, const nlohmann::json& doc) {
  std::string text = doc.dump();
  const bool kept = CSettings().WriteEncrypted(kSection, key, text);
  // The plain JSON copy is wiped once it has been handed over, whether or not the write worked.
  sodium_memzero(text.data(), text.size());
  return kept;
}

}  // namespace

SettingsTrustStore::SettingsTrustStore(std::string databasePath) : key_(KeyFor(databasePath)) {}

std::string SettingsTrustStore::KeyFor(const std::string& databasePath) {
  InitSodium();
  // A 16-byte unkeyed digest of the path string, written as 32 hex digits after the Db prefix. A
  // different spelling of the same path therefore gives a different key.
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(databasePath.data()),
                     databasePath.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string("Db") + hex;
}

std::string SettingsTrustStore::DatabaseHash() {
  nlohmann::json doc = Load(key_);
  std::string hash = doc["hash"].get<std::string>();
  // A stored hash of 64 characters is reused; otherwise a new random one is made and stored for
  // later calls.
  if (hash.size() == 64) return hash;
  hash = RandomHex(32);
  doc["hash"] = hash;
  Store(key_, doc);
  return hash;
}

std::vector<BrowserConnection> SettingsTrustStore::Connections() {
  std::vector<BrowserConnection> out;
  const nlohmann::json doc = Load(key_);
  for (const auto& c : doc["connections"]) {
    // Entries without a string id and a string key are skipped.
    if (c.is_object() && c.value("id", nlohmann::json()).is_string() && c.value("key", nlohmann::json()).is_string()) {
      out.push_back({c["id"].get<std::string>(), c["key"].get<std::string>()});
    }
  }
  return out;
}

bool SettingsTrustStore::AddConnection(const BrowserConnection& connection) {
  nlohmann::json doc = Load(key_);
  // Pairing also stores a database hash when none of 64 characters is stored yet.
  if (doc["hash"].get<std::string>().size() != 64) doc["hash"] = RandomHex(32);
  auto& list = doc["connections"];
  for (auto it = list.begin(); it != list.end();) {
    // Any entry with the same id is removed first, so a repeated id replaces the old key and moves
    // to the end of the list.
    it = (it->is_object() && it->value("id", "") == connection.id) ? list.erase(it) : it + 1;
  }
  list.push_back({{"id", connection.id}, {"key", connection.idKey}});
  return Store(key_, doc);
}

bool SettingsTrustStore::RemoveConnection(std::string_view id) {
  nlohmann::json doc = Load(key_);
  auto& list = doc["connections"];
  const std::size_t before = list.size();
  for (auto it = list.begin(); it != list.end();) {
    it = (it->is_object() && it->value("id", "") == id) ? list.erase(it) : it + 1;
  }
  // When no entry has that id, the result is false and the settings are not rewritten.
  if (list.size() == before) return false;
  return Store(key_, doc);
}

std::vector<std::pair<std::string, SiteAccess>> SettingsTrustStore::Sites() {
  std::vector<std::pair<std::string, SiteAccess>> out;
  const nlohmann::json doc = Load(key_);
  for (const auto& [site, answer] : doc["sites"].items()) {
    // Only the answers allow and deny are reported; any other value is left out.
    if (answer == "allow") out.emplace_back(site, SiteAccess::kAllow);
    if (answer == "deny") out.emplace_back(site, SiteAccess::kDeny);
  }
  return out;
}

void SettingsTrustStore::Forget() { CSettings().EraseEncrypted(kSection, key_); }

SiteAccess SettingsTrustStore::Access(std::string_view site) {
  const nlohmann::json doc = Load(key_);
  const auto found = doc["sites"].find(std::string(site));
  // A missing or non-string answer, or any string other than allow or deny, means kAsk.
  if (found == doc["sites"].end() || !found->is_string()) return SiteAccess::kAsk;
  if (*found == "allow") return SiteAccess::kAllow;
  if (*found == "deny") return SiteAccess::kDeny;
  return SiteAccess::kAsk;
}

bool SettingsTrustStore::SetAccess(std::string_view site, SiteAccess access) {
  nlohmann::json doc = Load(key_);
  // kAsk removes the entry, so the site is asked about again.
  if (access == SiteAccess::kAsk) {
    doc["sites"].erase(std::string(site));
  } else {
    doc["sites"][std::string(site)] = access == SiteAccess::kAllow ? "allow" : "deny";
  }
  return Store(key_, doc);
}

}  // namespace quillet::browser
