#pragma once
// The two web panels: the top panel (1097) with the set's DEFAULT page and then the
// vendor's panel page, and the help panel (1099), laid over the tree's place while
// no database is open, with HELP or the upgrade notice. The vendor's panel page
// marks itself with body attributes: myType="ad", the newest version, and the size
// its content needs, to which the window grows. Three commands open the vendor's
// pages in the user's browser; the About box.
//
// The vendor's pages are tried once when DEFAULT first completes and, when that
// fails, once more on the retry timer; then the panel keeps DEFAULT. Without a
// vendor site (the usual case) nothing is fetched.

#include <QObject>
#include <QTimer>
#include <QUrl>

#include "app/string_ids.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class HtmlView;
class WindowLayout;

class WebPanels : public QObject {
 public:
  // This program's version number, compared with the vendor's newest.
  static constexpr int kVersion = 20000;
  // Paths of the vendor's pages in the string table: help, download, main, panel.
  static constexpr int kHelpPagePath = string_id::kHelpPagePath;
  static constexpr int kDownloadPagePath = string_id::kDownloadPagePath;
  static constexpr int kMainPagePath = string_id::kMainPagePath;
  static constexpr int kPanelPagePath = string_id::kPanelPagePath;

  WebPanels(const WindowContext& context, HtmlView* topPanel, HtmlView* helpPanel, WindowLayout& layout);

  void Register(CommandRegistry& commands);
  // DEFAULT in the top panel, HELP in the help panel.
  void Start();
  // While a locked database is not open again, HELP begins by naming its file and
  // saying how to open it again; an empty path shows HELP as it is.
  void ShowLockedHelp(const QString& path);

  // The base URL of the active resource set's pages.
  QString GetResourceUrl() const;
  // The interval of the retry timer (30 s); tests shorten it.
  void SetPanelRetryInterval(int milliseconds) { retry_.setInterval(milliseconds); }
  // How often the vendor's panel page has been asked for and failed: 0 at start, 1
  // once DEFAULT has completed, 2 after the first failure; never more.
  int PanelAttempts() const { return attempts_; }

 private:
  void ShowDefaultPage();
  void ShowHelpPage();
  void ShowUpgradePage();
  void ShowVendorPanel();
  void OnDocumentComplete();
  void GrowForPanel(int width, int height);
  void OpenVendorPage(int pathId);
  void OnAbout();
  void OnPanelLink(const QUrl& url);

  WindowContext context_;
  HtmlView* top_;
  HtmlView* help_;
  WindowLayout& layout_;
  QTimer retry_;
  int attempts_ = 0;
};

}  // namespace quillet
