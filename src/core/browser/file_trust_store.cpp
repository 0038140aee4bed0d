/*
 * Keeps a database's browser trust, its paired connections and per-site answers, in the database's
 * own records, and answers the TrustStore calls from them. Reads go straight to db_.Info().trust.
 * Every change is packed as an Edit closure and passed to Save, which runs the commit callback to
 * make the change on the database and save it to the file. MoveFrom builds one edit from what a
 * SettingsTrustStore holds, and only after it is saved tells the settings to forget it.
 */
#include "browser/file_trust_store.h"

#include <sodium.h>

#include <algorithm>

#include "browser/box_crypto.h"
#include "browser/settings_trust_store.h"
#include "database/vault_records.h"

namespace quillet::browser {
namespace {

// A name or site the file can hold: 1 ... `limit` bytes without a zero byte.
bool Holdable(std::string_view text, std::size_t limit) {
  return !text.empty() && text.size() <= limit && text.find('\0') == std::string_view::npos;
}

// Replaces a connection of the same name in place, keeping its position, or appends a new one, so
// names stay unique in the list.
void PutConnection(vault::BrowserTrust& trust, vault::BrowserConnectionItem item) {
  auto& list = trust.connections;
  const auto same = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.name == item.name; });
  if (same == list.end()) {
    list.push_back(std::move(item));
  } else {
    *same = std::move(item);
  }
}

// Drops every answer for the site first, then appends one unless the access is kAsk. kAsk
// therefore clears the answer, and Access falls back to asking.
void PutSite(vault::BrowserTrust& trust, std::string_view site, SiteAccess access) {
  auto& list = trust.sites;
  std::erase_if(list, [&](const vault::SiteAnswerItem& s) { return s.site == site; });
  if (access != SiteAccess::kAsk) list.push_back({std::string(site), access == SiteAccess::kAllow, {}});
}

}  // namespace

FileTrustStore::FileTrustStore(PswDatabase& database, Commit commit) : db_(database), commit_(std::move(commit)) {
  // With no commit given, the edit goes to PswDatabase::EditBrowserTrust and counts as saved only
  // when that returns database_message::kNone.
  if (!commit_) {
    commit_ = [this](const Edit& edit) { return db_.EditBrowserTrust(edit) == database_message::kNone; };
  }
}

bool FileTrustStore::Save(const Edit& edit) {
  // The window may drop this store while the save runs (the file no longer opens and
  // the database closes): the commit runs from a copy.
  const Commit commit = commit_;
  return commit(edit);
}

std::string FileTrustStore::HashOf(const RecordId& id) {
  InitSodium();
  static constexpr char kContext[] = "quillet browser database hash";
  crypto_generichash_state state;
  // Unkeyed generic hash with a 32-byte output, over the fixed context followed by the id bytes.
  // The same id gives the same 64-digit hex string on every copy of the file.
  crypto_generichash_init(&state, nullptr, 0, 32);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kContext), sizeof kContext - 1);
  crypto_generichash_update(&state, id.data(), id.size());
  unsigned char digest[32];
  crypto_generichash_final(&state, digest, sizeof digest);
  // Two hex digits per byte, plus the terminating zero that sodium_bin2hex writes.
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string FileTrustStore::DatabaseHash() { return HashOf(db_.Info().id); }

std::vector<BrowserConnection> FileTrustStore::Connections() {
  std::vector<BrowserConnection> out;
  // The file stores the raw 32-byte key; callers get it back in base64, the form AddConnection
  // accepts.
  for (const vault::BrowserConnectionItem& c : db_.Info().trust.connections) out.push_back({c.name, ToBase64(c.key)});
  return out;
}

bool FileTrustStore::AddConnection(const BrowserConnection& connection) {
  const auto key = FixedFromBase64<32>(connection.idKey);
  // Refuses, without saving, a key that FixedFromBase64<32> does not accept, or a name that is
  // empty, over the limit or holds a zero byte.
  if (!key || !Holdable(connection.id, vault::kMaxConnectionNameBytes)) return false;
  vault::BrowserConnectionItem item{connection.id, *key, vault::NowMilliseconds(), {}};
  // The item is copied into the edit, so a commit that runs the edit more than once gets the same
  // entry each time.
  return Save([item](vault::BrowserTrust& trust) { PutConnection(trust, item); });
}

bool FileTrustStore::RemoveConnection(std::string_view id) {
  const auto& list = db_.Info().trust.connections;
  // Nothing is saved when no connection has that name; the caller gets false.
  if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c.name == id; })) return false;
  // The name is copied into a string because the caller's view may not outlive a deferred commit.
  return Save([name = std::string(id)](vault::BrowserTrust& trust) {
    std::erase_if(trust.connections, [&](const vault::BrowserConnectionItem& c) { return c.name == name; });
  });
}

SiteAccess FileTrustStore::Access(std::string_view site) {
  // The first matching entry decides; a site with no entry is kAsk.
  for (const vault::SiteAnswerItem& s : db_.Info().trust.sites) {
    if (s.site == site) return s.allow ? SiteAccess::kAllow : SiteAccess::kDeny;
  }
  return SiteAccess::kAsk;
}

bool FileTrustStore::SetAccess(std::string_view site, SiteAccess access) {
  if (!Holdable(site, vault::kMaxSiteBytes)) return false;
  return Save([site = std::string(site), access](vault::BrowserTrust& trust) { PutSite(trust, site, access); });
}

bool FileTrustStore::MoveFrom(SettingsTrustStore& settings) {
  const std::vector<BrowserConnection> connections = settings.Connections();
  const auto sites = settings.Sites();
  // With nothing to move, the result is true, nothing is saved and the settings are left as they
  // are.
  if (connections.empty() && sites.empty()) return true;
  std::vector<vault::BrowserConnectionItem> items;
  for (const BrowserConnection& c : connections) {
    const auto key = FixedFromBase64<32>(c.idKey);
    // Connections whose key or name fails the same checks as AddConnection are left out of the
    // edit.
    if (key && Holdable(c.id, vault::kMaxConnectionNameBytes))
      items.push_back({c.id, *key, vault::NowMilliseconds(), {}});
  }
  const bool moved = Save([items, sites](vault::BrowserTrust& trust) {
    for (const auto& item : items) {
      // These checks run inside the edit, against the trust as it stands when the commit makes it.
      // A connection or site the file already names therefore keeps the file's key or answer.
      const auto& list = trust.connections;
      if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c.name == item.name; }))
        trust.connections.push_back(item);
    }
    for (const auto& [site, access] : sites) {
      const auto& list = trust.sites;
      if (access != SiteAccess::kAsk && Holdable(site, vault::kMaxSiteBytes) &&
          std::none_of(list.begin(), list.end(), [&](const auto& s) { return s.site == site; }))
        PutSite(trust, site, access);
    }
  });
  // The settings are erased only after the save succeeded. On failure they still hold everything
  // for another try.
  if (moved) settings.Forget();
  return moved;
}

}  // namespace quillet::browser
