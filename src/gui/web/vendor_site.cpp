#include "web/vendor_site.h"

#include <QHostAddress>

#include "settings/settings.h"

namespace quillet::vendor {
namespace {

bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

std::optional<QUrl> SiteFrom(const QString& setting) {
  const QString text = setting.trimmed();
  if (text.isEmpty()) return std::nullopt;
  QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && IsLoopback(url.host()))) {
    return std::nullopt;
  }
  // The site alone: the pages' paths are appended to it.
  QUrl site;
  site.setScheme(scheme);
  site.setHost(url.host());
  site.setPort(url.port());
  return site;
}

std::optional<QUrl> Site() { return SiteFrom(QString::fromStdString(CSettings().GetVendorHost())); }

std::optional<QUrl> PageUrl(const QString& path) {
  std::optional<QUrl> url = Site();
  if (!url || path.isEmpty()) return std::nullopt;
  url->setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
  return url;
}

}  // namespace quillet::vendor
