#pragma once
// The browser extension's side of the window: "显示 → 浏览器集成" (the host manifests
// and the socket the host connects to), "显示 → 浏览器连接…", and the answers to the
// browsers' requests (core browser/browser_session.h), with the questions they put to
// the person. A second-format database keeps its trust in its own file
// (browser/file_trust_store.h), a first-format one in the settings, enciphered
// (browser/settings_trust_store.h); the lock and unlock notices go to every browser
// connected as the open database changes.

#include <QFileSystemWatcher>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include "browser/browser_session.h"
#include "browser_socket_server.h"
#include "mainwnd/database_document.h"
#include "mainwnd/window_context.h"

namespace quillet {

namespace command {
inline constexpr int kBrowserIntegration = 62600;  // "显示 → 浏览器集成"
inline constexpr int kBrowserConnections = 62601;  // "显示 → 浏览器连接…"
}  // namespace command

class CommandRegistry;
class MainMenus;
class TreeController;

class BrowserCommands : public QObject, public browser::BrowserWindow {
 public:
  BrowserCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, MainMenus& menus,
                  std::function<void()> lock);
  ~BrowserCommands() override;

  void Register(CommandRegistry& commands);
  // Listens to the open database in place of `follower` and passes everything on to
  // it, hearing so when a database opens or closes.
  void Follow(DocumentListener& follower);
  // Names the item and, when the integration is on, starts taking connections; from
  // then on follows the integration switched on or off from outside.
  void Start();
  // The open database changed (opened, closed, locked).
  void DatabaseChanged();

  void OnIntegration();
  void OnConnections();

  BrowserSocketServer& Server() { return server_; }
  bool IntegrationOn() const;
  static std::string ProxyPath();

  // browser::BrowserWindow
  browser::TrustStore* Trust() override;
  std::optional<std::string> AskConnect(std::string_view fingerprint) override;
  std::vector<browser::BrowserAccount> Accounts() override;
  browser::SiteAnswer AskSiteAccess(std::string_view connection, std::string_view site,
                                    const std::vector<const browser::BrowserAccount*>& accounts) override;
  browser::SaveResult SaveLogin(const browser::LoginToSave& login) override;
  std::string GeneratePassword() override;
  void Lock() override;
  void AskUnlock() override;

 private:
  void ShowIntegrationState();
  void Listen();
  void StopListening();
  // The settings changed: switched on or off elsewhere (quillet-cli), the window
  // starts or stops listening.
  void FollowIntegration();
  browser::SaveResult UpdateLogin(const browser::LoginToSave& login);
  browser::SaveResult AddLogin(const browser::LoginToSave& login);

  // Passes the document's news on to the file follower, then tells the browsers.
  class Relay : public DocumentListener {
   public:
    Relay(BrowserCommands& owner, DocumentListener& next) : owner_(owner), next_(next) {}
    void PathChanged() override {
      next_.PathChanged();
      owner_.DatabaseChanged();
    }
    void BeforeCatchUp() override { next_.BeforeCatchUp(); }
    void CaughtUp(const CatchUpResult& result) override { next_.CaughtUp(result); }

   private:
    BrowserCommands& owner_;
    DocumentListener& next_;
  };

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  MainMenus& menus_;
  std::function<void()> lock_;
  BrowserSocketServer server_;
  std::map<int, std::unique_ptr<browser::BrowserSession>> sessions_;
  std::unique_ptr<browser::TrustStore> trust_;
  std::string trustPath_;
  DatabaseFormat trustFormat_ = DatabaseFormat::kFormat1;
  bool wasOpen_ = false;
  bool integrationOn_ = false;
  QFileSystemWatcher settingsWatch_;
  std::unique_ptr<Relay> relay_;
};

}  // namespace quillet
