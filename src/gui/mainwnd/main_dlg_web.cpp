// The two web panels: the top panel (1097) with the set's DEFAULT page, and the help
// panel (1099), laid over the tree's place while no database is open, with HELP.

#include "html_view.h"
#include "mainwnd/main_dlg.h"
#include "ui_services.h"

namespace quillet {

void CMainDlg::ShowDefaultPage() { topPanel_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/DEFAULT.htm"))); }

void CMainDlg::ShowHelpPage() { helpPanel_->Navigate(QUrl(GetResourceUrl() + QStringLiteral("/HELP.htm"))); }

// Links open in the user's browser. Links to the vendor's pages ("vendor:" and a
// path) need the vendor host, which is a setting that is empty unless the user sets
// one; without a host they lead nowhere and are ignored.
void CMainDlg::OnPanelLink(const QUrl& url) {
  if (url.scheme() == QLatin1String("vendor")) return;
  ui_.OpenUrlOrFile(url.toString());
}

}  // namespace quillet
