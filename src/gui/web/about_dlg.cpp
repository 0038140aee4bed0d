/*
 * Builds the About box from the dialog template `kId`: an icon, five word-wrapped text lines, a
 * site button and OK. The fourth line shows the vendor site's address in place of its resource
 * text when a site is set. The site button opens the vendor's main page through UiServices when
 * there is one, and then closes the box just as OK does.
 */
#include "web/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/string_ids.h"
#include "dialogs/dialog_template.h"
#include "ui_services.h"
#include "web/vendor_site.h"

namespace quillet {

CAboutDlg::CAboutDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  auto* icon = tpl.Place(new QLabel(this), kIcon, 10, 10, 24, 24);
  icon->setPixmap(resources.AppIcon().pixmap(icon->size()));
  icon->setScaledContents(true);

  // Each line takes its text and its object name from the control key "static:n", with control id
  // 0. For example, line(4, 54, 10) reads "static:4".
  auto line = [&](int n, int y, int h) {
    const QString key = QStringLiteral("static:%1").arg(n);
    auto* label = tpl.Place(new QLabel(resources.ControlText(kId, key), this), 0, 44, y, 198, h);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
  };
  line(1, 8, 10);
  line(2, 20, 10);
  line(3, 34, 18);
  // This label is kept so that the vendor site can replace its text; without a site, the resource
  // text stays.
  QLabel* address = line(4, 54, 10);
  line(5, 64, 10);
  if (const std::optional<QUrl> site = vendor::Site()) address->setText(site->toString());

  auto* site = tpl.Place(new QPushButton(tpl.Text(kSiteButton), this), kSiteButton, 44, 78, 110, 14);
  // Not auto-default, so Enter presses OK, the default, rather than the site button.
  site->setAutoDefault(false);
  connect(site, &QPushButton::clicked, this, &CAboutDlg::OnSite);
  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 192, 78, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The vendor's main page (nothing without a vendor site), then the box closes.
void CAboutDlg::OnSite() {
  if (const std::optional<QUrl> page = vendor::PageUrl(res_.String(string_id::kMainPagePath)))
    ui_.OpenUrlOrFile(page->toString());
  accept();
}

}  // namespace quillet
