/*
 * Parses page and account addresses into scheme, host and port, and decides whether an account's
 * address may fill a page. AccountServesPage parses both addresses through ParseSiteAddress and
 * compares scheme, port and host. A leading "*." on the account's host stands for the domain and
 * its subdomains.
 */
#include "browser/site_match.h"

#include <algorithm>
#include <cctype>

namespace quillet::browser {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Any scheme other than http falls back to 443; the parser lets only http and https through.
int DefaultPort(const std::string& scheme) { return scheme == "http" ? 80 : 443; }

bool HostCharactersOk(std::string_view host) {
  for (const char c : host) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are let through so UTF-8 host names parse; ':' is allowed for IPv6
    // literals taken from brackets.
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == ':' || u >= 0x80)) return false;
  }
  return true;
}

}  // namespace

std::optional<SiteAddress> ParseSiteAddress(std::string_view url) {
  url = Trimmed(url);
  SiteAddress site;
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd != std::string_view::npos) {
    site.scheme = Lower(url.substr(0, schemeEnd));
    url.remove_prefix(schemeEnd + 3);
  } else {
    site.scheme = "https";
  }
  if (site.scheme != "http" && site.scheme != "https") return std::nullopt;

  std::string_view authority = url.substr(0, url.find_first_of("/?#"));
  // User info up to the last '@' is dropped.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view port;
  // For a bracketed IPv6 address, the host is what lies inside the brackets, and only ':' with a
  // port may follow the closing bracket.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  // A leading "*." is kept in the host but skipped by the character check, so account addresses
  // can name a wildcard.
  if (host.empty() || !HostCharactersOk(host.substr(host.starts_with("*.") ? 2 : 0))) return std::nullopt;
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);  // "example.com." is the same name
  if (host.empty()) return std::nullopt;
  site.host = Lower(host);
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
      return std::nullopt;
    }
    // Allowing at most five digits keeps stoi in range. A port field of 0 means none was given, so
    // an explicit 0 is refused.
    site.port = std::stoi(std::string(port));
    if (site.port <= 0 || site.port > 65535) return std::nullopt;
  }
  return site;
}

bool AccountServesPage(std::string_view accountUrl, std::string_view pageUrl) {
  const auto account = ParseSiteAddress(accountUrl);
  const auto page = ParseSiteAddress(pageUrl);
  // A page address never matches when it is itself a wildcard.
  if (!account || !page || page->host.starts_with("*.")) return false;

  // An http account may fill an https page, but an https account may not fill an http page.
  if (account->scheme == "https" && page->scheme != "https") return false;

  const int pagePort = page->port != 0 ? page->port : DefaultPort(page->scheme);
  // An account without a port takes the default of the page's scheme, so an http account with no
  // port matches an https page on 443.
  const int accountPort = account->port != 0 ? account->port : DefaultPort(page->scheme);
  if (pagePort != accountPort) return false;

  if (account->host.starts_with("*.")) {
    const std::string_view domain = std::string_view(account->host).substr(2);
    if (domain.find('.') == std::string_view::npos) return false;  // "*.com" names no site
    if (page->host == domain) return true;
    // A subdomain must end in a dot plus the domain. For "*.example.com", "login.example.com"
    // matches (its index 5 is '.'), while "badexample.com" does not.
    return page->host.size() > domain.size() + 1 && page->host.ends_with(domain) &&
           page->host[page->host.size() - domain.size() - 1] == '.';
  }
  return page->host == account->host;
}

}  // namespace quillet::browser
