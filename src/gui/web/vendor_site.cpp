#include "web/vendor_site.h"

#include <QList>
#include <QStringView>

#include "settings/settings.h"

namespace quillet::vendor {
namespace {

// An IPv4 address of the loopback net in dotted decimal: 127 and three more numbers,
// each 0 to 255 without leading zeros.
bool IsLoopbackIpv4(QStringView text) {
  const QList<QStringView> parts = text.split(u'.');
  if (parts.size() != 4 || parts[0] != u"127") return false;
  for (const QStringView part : parts) {
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0')) return false;
    int value = 0;
    for (const QChar c : part) {
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c.unicode() - u'0');
    }
    if (value > 255) return false;
  }
  return true;
}

// A host as QUrl gives it (an IPv4 address in dotted decimal, an IPv6 address in its
// shortest form): this machine's name or an address on its loopback net.
bool IsLoopback(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1")) return true;
  QStringView v4(host);
  if (v4.startsWith(u"::ffff:", Qt::CaseInsensitive)) v4 = v4.sliced(7);
  return IsLoopbackIpv4(v4);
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
