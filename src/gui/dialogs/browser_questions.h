#pragma once
// The questions a browser's requests put to the person, each a small modal dialog on
// the main window: connecting a browser, a site's first request for passwords, saving
// a login typed in the browser, and the list of a database's connections.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QListWidget;

namespace quillet {

class ResourceSet;

// The name the person gives the connection, or nullopt when refused.
std::optional<QString> AskBrowserConnect(const ResourceSet& res, QWidget* parent, const QString& database,
                                         const QString& fingerprint, const QString& suggestedName);

enum class SiteChoice { kOnce, kAlways, kDeny };
SiteChoice AskSiteAccess(const ResourceSet& res, QWidget* parent, const QString& site, const QString& connection,
                         const QStringList& accounts);

// The category for a new login (the existing ones offered, a new name allowed), or
// nullopt when refused.
std::optional<QString> AskLoginCategory(const ResourceSet& res, QWidget* parent, const QString& connection,
                                        const QString& site, const QString& login, const QStringList& categories);
// Whether to change an account's user name and password as the browser asks.
bool AskLoginUpdate(const ResourceSet& res, QWidget* parent, const QString& connection, const QString& account,
                    const QString& site);

// "浏览器连接": the open database's connections, with a button that removes the
// selected one through `remove` (which says whether it went).
class BrowserConnectionsDialog : public QDialog {
 public:
  BrowserConnectionsDialog(const ResourceSet& res, const QStringList& names, std::function<bool(const QString&)> remove,
                           QWidget* parent);
  QListWidget* List() const { return list_; }

 private:
  QListWidget* list_;
};

}  // namespace quillet
