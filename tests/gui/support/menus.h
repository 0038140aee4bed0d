#pragma once
// Reading menus in tests: the state of a popup's items as its enabling rules leave
// it, and the context menu that the code under test pops up next.

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <map>

namespace quillet::testing {

// Command number → enabled, for the items of `menu`; first runs its enabling rules as
// opening it would, unless it is open already.
inline std::map<int, bool> ItemStates(QMenu* menu) {
  if (!menu->isVisible()) emit menu->aboutToShow();
  std::map<int, bool> states;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) states[action->data().toInt()] = action->isEnabled();
  }
  return states;
}

// Runs `action` on the next popup menu once it is open, then closes it.
inline void OnNextPopup(std::function<void(QMenu*)> action) {
  auto* timer = new QTimer;
  int* tries = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, action = std::move(action)] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    delete tries;
    if (menu != nullptr) {
      action(menu);
      menu->close();
    }
  });
  timer->start(10);
}

}  // namespace quillet::testing
