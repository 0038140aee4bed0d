#pragma once
// Which accounts a web site may be offered. An account's URL names the site it belongs
// to; a page gets an account only when:
//   - the hosts are equal (letters compared without case), never on a part of a name:
//     "example.com" serves neither "notexample.com" nor "example.com.evil.net";
//   - subdomains only where the account says so: "*.example.com" serves
//     "login.example.com" and "example.com" itself, "example.com" serves only itself;
//   - the scheme allows it: an https account only an https page; an http account an
//     http or https page (the upgrade loses nothing); an account URL without a scheme
//     is taken as https, the only safe reading of a bare name;
//   - the ports agree: a port in the account's URL must be the page's, none means the
//     page's scheme's usual port.
// Paths, queries and fragments play no part.

#include <optional>
#include <string>
#include <string_view>

namespace quillet::browser {

struct SiteAddress {
  std::string scheme;  // lower case: "http" or "https"; other schemes are not sites
  std::string host;    // lower case, without brackets for IPv6, may start with "*."
  int port = 0;        // 0 when the URL names none
};

// Reads the scheme, host and port of a URL; a missing scheme reads as https.
// nullopt for anything that names no host or uses another scheme.
std::optional<SiteAddress> ParseSiteAddress(std::string_view url);

// Whether an account whose URL is `accountUrl` may be given to the page at `pageUrl`.
bool AccountServesPage(std::string_view accountUrl, std::string_view pageUrl);

}  // namespace quillet::browser
