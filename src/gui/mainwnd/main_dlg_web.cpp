// The two web panels: the top panel (1097) with the set's DEFAULT page and then the
// vendor's panel page, and the help panel (1099), laid over the tree's place while
// no database is open, with HELP or the upgrade notice. The vendor's panel page
// marks itself with body attributes: myType="ad", the newest version, and the size
// its content needs, to which the window grows. Three commands open the vendor's
// pages in the user's browser; the About box.
//
// The vendor's pages are tried once when DEFAULT first completes and, when that
// fails, once more on timer 1; then the panel keeps DEFAULT. Without a vendor site
// (the usual case) nothing is fetched.

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "html_view.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "ui_services.h"
#include "web/about_dlg.h"
#include "web/link_targets.h"
#include "web/vendor_site.h"

namespace quillet {

void CMainDlg::RegisterWebCommands() {
  commands_[command::kHelp] = [this] { OpenVendorPage(kHelpPagePath); };
  commands_[command::kUpdate] = [this] { OpenVendorPage(kDownloadPagePath); };
  commands_[command::kVendorSite] = [this] { OpenVendorPage(kMainPagePath); };
  commands_[command::kAbout] = [this] { OnAbout(); };
}

void CMainDlg::ConnectWebPanels() {
  connect(topPanel_, &HtmlView::DocumentComplete, this, &CMainDlg::OnDocumentComplete);
  connect(topPanel_, &HtmlView::LinkActivated, this, &CMainDlg::OnPanelLink);
  connect(helpPanel_, &HtmlView::LinkActivated, this, &CMainDlg::OnPanelLink);
}

void CMainDlg::ShowDefaultPage() { topPanel_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/DEFAULT.htm"))); }

void CMainDlg::ShowHelpPage() { helpPanel_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/HELP.htm"))); }

void CMainDlg::ShowUpgradePage() { helpPanel_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/UPGRADE.htm"))); }

void CMainDlg::ShowVendorPanel() {
  if (const std::optional<QUrl> url = vendor::PageUrl(res_.String(kPanelPagePath))) topPanel_->Navigate(*url);
}

void CMainDlg::OpenVendorPage(int pathId) {
  if (const std::optional<QUrl> url = vendor::PageUrl(res_.String(pathId))) ui_.OpenUrlOrFile(url->toString());
}

void CMainDlg::OnAbout() {
  CAboutDlg dialog(res_, ui_, this);
  dialog.exec();
}

void CMainDlg::OnDocumentComplete() {
  if (!topPanel_->HasDocument()) {
    ShowDefaultPage();
    return;
  }
  const std::optional<QString> type = topPanel_->BodyAttribute(QStringLiteral("myType"));
  if (type == QLatin1String("default")) {
    if (panelAttempts_ == 0) {
      panelAttempts_ = 1;
      ShowVendorPanel();
    }
    return;
  }
  if (type == QLatin1String("ad")) {
    const std::optional<int> lastVersion = topPanel_->BodyNumber(QStringLiteral("lastVersion"));
    if (lastVersion && *lastVersion > kVersion) ShowUpgradePage();
    const int width = topPanel_->BodyNumber(QStringLiteral("adWidth")).value_or(-1);
    const int height = topPanel_->BodyNumber(QStringLiteral("adHeight")).value_or(-1);
    if (width > 0 && height > 0) GrowForPanel(width, height);
    return;
  }
  ShowDefaultPage();
  if (panelAttempts_ < 2) {
    ++panelAttempts_;
    KillTimer(kPanelRetryTimer);
    StartTimer(kPanelRetryTimer, panelRetryMs_);
  }
}

void CMainDlg::OnPanelRetry() { ShowVendorPanel(); }

// The window grows around its centre until the top panel has the size the page
// asks for (a panel as large already stays so in that direction), but never beyond
// the screen's available area; the detail panel moves down by the growth in height.
// Sizes count as the panel's rectangle does with its right and bottom edges
// included, so a panel 350 wide is taken as 351.
void CMainDlg::GrowForPanel(int width, int height) {
  QRect window = geometry();
  QRect panel = topPanel_->geometry();
  int dw = panel.width() + 1 < width ? width - (panel.width() + 1) : 0;
  int dh = panel.height() + 1 < height ? height - (panel.height() + 1) : 0;

  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const QSize frame = frameGeometry().size() - geometry().size();
  if (available.isValid()) {
    dw = std::clamp(dw, 0, std::max(0, available.width() - frame.width() - window.width()));
    dh = std::clamp(dh, 0, std::max(0, available.height() - frame.height() - window.height()));
  }
  pendingShift_ = QPoint(dw, dh);
  if (dw == 0 && dh == 0) return;

  window.adjust(-(dw / 2), -(dh / 2), dw - dw / 2, dh - dh / 2);
  if (available.isValid()) {
    // Back onto the screen where the growth pushed the frame over an edge.
    const QMargins margins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                           frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QRect outer = window.marginsAdded(margins);
    int dx = std::min(0, available.right() - outer.right());
    int dy = std::min(0, available.bottom() - outer.bottom());
    dx = std::max(dx, available.left() - outer.left());
    dy = std::max(dy, available.top() - outer.top());
    window.translate(dx, dy);
  }
  setGeometry(window);
  update();

  panel.setWidth(panel.width() + dw);
  panel.setHeight(panel.height() + dh);
  // Later resizes keep the panel as high as the page needs.
  topPanelHeight_ = panel.height();
  topPanel_->setGeometry(panel);
  topPanel_->update();
  PlaceSearchBar();
}

// Links open in the user's browser: web and mail links (web::PanelLinkTarget), links
// to the vendor's pages ("vendor:" and a path) on the vendor's site, and nothing
// without one. Other kinds of link (local files, programs) are not followed.
void CMainDlg::OnPanelLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("vendor")) {
    if (const std::optional<QUrl> page = vendor::PageUrl(url.path())) ui_.OpenUrlOrFile(page->toString());
    return;
  }
  if (const std::optional<QUrl> target = web::PanelLinkTarget(url)) ui_.OpenUrlOrFile(target->toString());
}

}  // namespace quillet
