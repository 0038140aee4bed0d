#pragma once
// The vendor's web site. Its address is the setting "VendorHost" (section "Normal"),
// empty unless the user sets one: then no page is fetched and nothing is opened.
// Only an https site is taken, or http on the loopback address (a site served on
// this machine, as for trying pages out); anything else counts as not set.

#include <QString>
#include <QUrl>

#include <optional>

namespace quillet::vendor {

// The site from a setting such as "https://example.com", "example.com:8443" (https
// is assumed without a scheme) or "http://127.0.0.1:8080"; nullopt when the setting
// is empty or names anything else.
std::optional<QUrl> SiteFrom(const QString& setting);
// The site of the settings file.
std::optional<QUrl> Site();
// A page of the site by its path (a string of the string table, "/ciphx/link/...").
std::optional<QUrl> PageUrl(const QString& path);

}  // namespace quillet::vendor
