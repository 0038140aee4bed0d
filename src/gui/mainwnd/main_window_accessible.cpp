#include "mainwnd/main_window_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "mainwnd/main_dlg.h"

namespace quillet {
namespace {

// Qt asks the factories class by class, from the most derived one up: the main
// window is answered at its own class, before the dialog's role is given.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* window = qobject_cast<CMainDlg*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
  return nullptr;
}

}  // namespace

void InstallMainWindowAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quillet
