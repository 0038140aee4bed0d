/*
 * Decides which links the desktop may open. A panel link is kept only if it is http or https with
 * a host, or a mailto without a query. Account text counts as a web address if it is a bare host,
 * which is given https, or a strictly parsed http or https URL with a host. OpenAccountUrl opens
 * such an address at once and asks the user before opening any other text.
 */
#include "web/link_targets.h"

#include <QRegularExpression>

#include "app/message_format.h"
#include "resource_set.h"
#include "ui_services.h"

namespace quillet::web {
namespace {

bool IsWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

}  // namespace

std::optional<QUrl> PanelLinkTarget(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (IsWebScheme(scheme) && url.isValid() && !url.host().isEmpty()) return url;
  if (scheme == QLatin1String("mailto") && url.isValid() && !url.hasQuery()) return url;
  return std::nullopt;
}

std::optional<QUrl> WebAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  // A host name with a dot (or localhost), an optional port, then a path, query or nothing.
  static const QRegularExpression bareHost(
      QStringLiteral("^(?:[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+|localhost)(?::[0-9]{1,5})?(?:[/?#].*)?$"));
  if (bareHost.match(trimmed).hasMatch()) {
    const QUrl url(QStringLiteral("https://") + trimmed);
    if (url.isValid()) return url;
  }
  const QUrl url(trimmed, QUrl::StrictMode);
  if (url.isValid() && IsWebScheme(url.scheme().toLower()) && !url.host().isEmpty()) return url;
  return std::nullopt;
}

void OpenAccountUrl(UiServices& ui, const ResourceSet& res, QWidget* parent, const QString& text) {
  // Empty text opens nothing and asks nothing.
  if (text.isEmpty()) return;
  if (const std::optional<QUrl> url = WebAddress(text)) {
    ui.OpenUrlOrFile(url->toString());
    return;
  }
  if (ui.AskOkCancel(parent, kAskOpenOtherUrl, FormatMessage(res.String(kAskOpenOtherUrl), {text})))
    ui.OpenUrlOrFile(text);
}

}  // namespace quillet::web
