// Saves a picture of one dialog that no menu item opens, built from a language's
// resource set, for `make screenshots`. Run it on a real display (xvfb) so that the
// fonts are those the application gets.
//
// Usage: quillet_dialog_picture RCC_DIR SET_NAME DIALOG OUTPUT.png
//   DIALOG: increment (the password increment dialog with a database open), remark
//           (the remark editor, whose buttons must fit their captions),
//           browser-connect, browser-site, browser-save (the browser's questions),
//           browser-connections (the list of a database's browser connections)

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/browser_string_ids.h"
#include "dialogs/browser_questions.h"
#include "dialogs/dlg_pw_inc.h"
#include "dialogs/dlg_remark.h"
#include "protected_controls.h"
#include "qt_ui_services.h"
#include "resource_set.h"

using namespace quillet;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: quillet_dialog_picture RCC_DIR SET_NAME DIALOG OUTPUT.png\n");
    return 2;
  }
  const QString setName = QString::fromLocal8Bit(argv[2]);
  const std::optional<ResourceSet> resources = ResourceSet::LoadFromFile(
      QDir(QString::fromLocal8Bit(argv[1])).filePath(setName + QStringLiteral(".rcc")), setName);
  if (!resources) {
    std::fprintf(stderr, "cannot load the resource set %s\n", argv[2]);
    return 1;
  }
  InstallControlProtection();
  QtUiServices ui(resources->String(61800), resources->String(61810), resources->String(61811));
  std::unique_ptr<QDialog> dialog;
  const QString which = QString::fromLocal8Bit(argv[3]);
  // The questions run their own event loop: pictured from inside it, then refused.
  if (which.startsWith(QLatin1String("browser-")) && which != QLatin1String("browser-connections")) {
    int status = 1;
    QTimer::singleShot(800, [&] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        status = modal->grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
        modal->reject();
      }
    });
    const QString site = QStringLiteral("https://mail.example.com:443");
    const QString connection = resources->String(string_id::kBrowserCategory) + QStringLiteral(" 1");
    if (which == QLatin1String("browser-connect")) {
      AskBrowserConnect(*resources, nullptr, QStringLiteral("vault.psw"), QStringLiteral("3F9A 1C07 B2E4 58D1"),
                        connection);
    } else if (which == QLatin1String("browser-site")) {
      AskSiteAccess(*resources, nullptr, site, connection,
                    {QStringLiteral("Web / Mail  (ann@example.com)"), QStringLiteral("Web / Mail 2  (ann.lee)")});
    } else if (which == QLatin1String("browser-save")) {
      AskLoginCategory(*resources, nullptr, connection, site, QStringLiteral("ann@example.com"),
                       {QStringLiteral("Web"), QStringLiteral("Work")});
    } else {
      std::fprintf(stderr, "unknown dialog %s\n", argv[3]);
      return 2;
    }
    return status;
  }
  if (which == QLatin1String("browser-connections")) {
    dialog = std::make_unique<BrowserConnectionsDialog>(
        *resources, QStringList{QStringLiteral("Firefox"), QStringLiteral("Chromium")},
        [](const QString&) { return false; }, nullptr);
  } else if (which == QLatin1String("increment")) {
    dialog = std::make_unique<CDlgPwInc>(*resources, ui, CDlgPwInc::Fields{5, true, true, true});
  } else if (QString::fromLocal8Bit(argv[3]) == QLatin1String("remark")) {
    dialog = std::make_unique<CDlgRemark>(*resources, ui, QStringLiteral("PIN 1234"), CDlgRemark::kEdit, nullptr);
  } else {
    std::fprintf(stderr, "unknown dialog %s\n", argv[3]);
    return 2;
  }
  dialog->show();
  const QString output = QString::fromLocal8Bit(argv[4]);
  int status = 1;
  QTimer::singleShot(500, [&] {
    status = dialog->grab().save(output) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return status;
}
