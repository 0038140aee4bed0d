#pragma once
// Which links leave the program for the desktop's browser or mail program: links a
// web panel's page offers, and the URL an account keeps.

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace quillet {

class ResourceSet;
class UiServices;

namespace web {

// String 61860: the question before opening a URL that is not a web address.
inline constexpr int kAskOpenOtherUrl = 61860;

// A link of a panel page as the desktop should open it: http and https links, and
// mailto links without parameters (no prepared subject, body or attachment);
// nullopt for anything else (local files, programs, other schemes).
std::optional<QUrl> PanelLinkTarget(const QUrl& url);

// The web address `text` names: itself for http and https, https for a bare host
// ("example.com/login", "bank.cn:8443"); nullopt for other schemes and local paths.
std::optional<QUrl> WebAddress(const QString& text);

// The detail panel's URL button: a web address opens at once; anything else opens
// only after the user, shown the text, agrees.
void OpenAccountUrl(UiServices& ui, const ResourceSet& res, QWidget* parent, const QString& text);

}  // namespace web
}  // namespace quillet
