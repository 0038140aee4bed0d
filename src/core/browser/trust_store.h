#pragma once
// What a database keeps about the browsers it trusts: its hash (the name browsers
// know it by, stable for the database), the connections a person allowed (each a
// name and the browser's identity key), and the sites allowed or denied for good.
// Kept per database behind this interface, so that a database format with room for
// it can keep it inside the file.

#include <string>
#include <string_view>
#include <vector>

namespace quillet::browser {

struct BrowserConnection {
  std::string id;     // the name the person gave it, UTF-8
  std::string idKey;  // the browser's identity public key, Base64
};

enum class SiteAccess { kAsk, kAllow, kDeny };

class TrustStore {
 public:
  virtual ~TrustStore() = default;
  // Made at the first call, the same ever after for this database: 64 hex digits.
  virtual std::string DatabaseHash() = 0;
  virtual std::vector<BrowserConnection> Connections() = 0;
  // Adds or replaces the connection of that name; false when it could not be kept.
  virtual bool AddConnection(const BrowserConnection& connection) = 0;
  virtual bool RemoveConnection(std::string_view id) = 0;
  // The kept answer for a site (scheme, host and port as "https://host:port").
  virtual SiteAccess Access(std::string_view site) = 0;
  virtual bool SetAccess(std::string_view site, SiteAccess access) = 0;
};

}  // namespace quillet::browser
