#include "mainwnd/web_panels.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "html_view.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/window_layout.h"
#include "web/about_dlg.h"
#include "web/link_targets.h"
#include "web/vendor_site.h"

namespace quillet {

WebPanels::WebPanels(const WindowContext& context, HtmlView* topPanel, HtmlView* helpPanel, WindowLayout& layout)
    : QObject(topPanel), context_(context), top_(topPanel), help_(helpPanel), layout_(layout) {
  retry_.setSingleShot(true);
  retry_.setInterval(30000);
  connect(&retry_, &QTimer::timeout, this, &WebPanels::ShowVendorPanel);
  connect(top_, &HtmlView::DocumentComplete, this, &WebPanels::OnDocumentComplete);
  connect(top_, &HtmlView::LinkActivated, this, &WebPanels::OnPanelLink);
  connect(help_, &HtmlView::LinkActivated, this, &WebPanels::OnPanelLink);
}

void WebPanels::Register(CommandRegistry& commands) {
  commands.Add(command::kHelp, [this] { OpenVendorPage(kHelpPagePath); });
  commands.Add(command::kUpdate, [this] { OpenVendorPage(kDownloadPagePath); });
  commands.Add(command::kVendorSite, [this] { OpenVendorPage(kMainPagePath); });
  commands.Add(command::kAbout, [this] { OnAbout(); });
}

void WebPanels::Start() {
  ShowDefaultPage();
  ShowHelpPage();
}

QString WebPanels::GetResourceUrl() const { return context_.res.BaseUrl(); }

void WebPanels::ShowDefaultPage() { top_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/DEFAULT.htm"))); }

void WebPanels::ShowHelpPage() { help_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/HELP.htm"))); }

void WebPanels::ShowLockedHelp(const QString& path) {
  if (path.isEmpty()) return ShowHelpPage();
  const QString rows =
      QStringLiteral("<tr><td><span class=\"heading\">%1</span></td></tr><tr><td>%2</td></tr>")
          .arg(context_.res.String(string_id::kLockedHelpHeading).arg(QFileInfo(path).fileName().toHtmlEscaped()),
               context_.res.String(string_id::kLockedHelpText));
  help_->NavigateEdited(QUrl(GetResourceUrl() + QStringLiteral("/HELP.htm")), [&rows](QString html) {
    // The rows go first in the page's table; a page without one gets them at its top.
    const qsizetype table = html.indexOf(QLatin1String("<table"), 0, Qt::CaseInsensitive);
    const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype from = table >= 0 ? table : body;
    const qsizetype at = from >= 0 ? html.indexOf(QLatin1Char('>'), from) : -1;
    if (at < 0) return QStringLiteral("<table>") + rows + QStringLiteral("</table>") + html;
    return html.insert(at + 1, table >= 0 ? rows : QStringLiteral("<table>") + rows + QStringLiteral("</table>"));
  });
}

void WebPanels::ShowUpgradePage() { help_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/UPGRADE.htm"))); }

void WebPanels::ShowVendorPanel() {
  if (const std::optional<QUrl> url = vendor::PageUrl(context_.res.String(kPanelPagePath))) top_->Navigate(*url);
}

void WebPanels::OpenVendorPage(int pathId) {
  if (const std::optional<QUrl> url = vendor::PageUrl(context_.res.String(pathId))) {
    context_.ui.OpenUrlOrFile(url->toString());
  }
}

void WebPanels::OnAbout() {
  CAboutDlg dialog(context_.res, context_.ui, &context_.window);
  dialog.exec();
}

void WebPanels::OnDocumentComplete() {
  if (!top_->HasDocument()) {
    ShowDefaultPage();
    return;
  }
  const std::optional<QString> type = top_->BodyAttribute(QStringLiteral("myType"));
  if (type == QLatin1String("default")) {
    if (attempts_ == 0) {
      attempts_ = 1;
      ShowVendorPanel();
    }
    return;
  }
  if (type == QLatin1String("ad")) {
    const std::optional<int> lastVersion = top_->BodyNumber(QStringLiteral("lastVersion"));
    if (lastVersion && *lastVersion > kVersion) ShowUpgradePage();
    const int width = top_->BodyNumber(QStringLiteral("adWidth")).value_or(-1);
    const int height = top_->BodyNumber(QStringLiteral("adHeight")).value_or(-1);
    if (width > 0 && height > 0) GrowForPanel(width, height);
    return;
  }
  ShowDefaultPage();
  if (attempts_ < 2) {
    ++attempts_;
    retry_.start();
  }
}

// The window grows around its centre until the top panel has the size the page
// asks for (a panel as large already stays so in that direction), but never beyond
// the screen's available area; the detail panel moves down by the growth in height.
// Sizes count as the panel's rectangle does with its right and bottom edges
// included, so a panel 350 wide is taken as 351.
void WebPanels::GrowForPanel(int width, int height) {
  QWidget& w = context_.window;
  QRect window = w.geometry();
  QRect panel = top_->geometry();
  int dw = panel.width() + 1 < width ? width - (panel.width() + 1) : 0;
  int dh = panel.height() + 1 < height ? height - (panel.height() + 1) : 0;

  const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  const QSize frame = w.frameGeometry().size() - w.geometry().size();
  if (available.isValid()) {
    dw = std::clamp(dw, 0, std::max(0, available.width() - frame.width() - window.width()));
    dh = std::clamp(dh, 0, std::max(0, available.height() - frame.height() - window.height()));
  }
  layout_.ShiftOnNextResize(QPoint(dw, dh));
  if (dw == 0 && dh == 0) return;

  window.adjust(-(dw / 2), -(dh / 2), dw - dw / 2, dh - dh / 2);
  if (available.isValid()) {
    // Back onto the screen where the growth pushed the frame over an edge.
    const QRect outer = w.frameGeometry();
    const QMargins margins(w.geometry().left() - outer.left(), w.geometry().top() - outer.top(),
                           outer.right() - w.geometry().right(), outer.bottom() - w.geometry().bottom());
    const QRect grown = window.marginsAdded(margins);
    int dx = std::min(0, available.right() - grown.right());
    int dy = std::min(0, available.bottom() - grown.bottom());
    dx = std::max(dx, available.left() - grown.left());
    dy = std::max(dy, available.top() - grown.top());
    window.translate(dx, dy);
  }
  w.setGeometry(window);
  w.update();

  panel.setWidth(panel.width() + dw);
  panel.setHeight(panel.height() + dh);
  // Later resizes keep the panel as high as the page needs.
  layout_.KeepTopPanelHeight(panel.height());
  top_->setGeometry(panel);
  top_->update();
  layout_.PlaceCover();
}

// Links open in the user's browser: web and mail links (web::PanelLinkTarget), links
// to the vendor's pages ("vendor:" and a path) on the vendor's site, and nothing
// without one. Other kinds of link (local files, programs) are not followed.
void WebPanels::OnPanelLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("vendor")) {
    if (const std::optional<QUrl> page = vendor::PageUrl(url.path())) context_.ui.OpenUrlOrFile(page->toString());
    return;
  }
  if (const std::optional<QUrl> target = web::PanelLinkTarget(url)) context_.ui.OpenUrlOrFile(target->toString());
}

}  // namespace quillet
