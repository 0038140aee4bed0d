#pragma once
// What every part of the main window needs to talk to the user: the active string
// table, the desktop services, and the window that messages and dialogs stack on.

#include <QString>
#include <QWidget>

#include "app/show_string.h"
#include "resource_set.h"
#include "ui_services.h"

namespace quillet {

struct WindowContext {
  const ResourceSet& res;
  UiServices& ui;
  QWidget& window;

  // The string `stringId` in an OK box on the window.
  void Tell(int stringId) const { ShowString(ui, &window, res, stringId); }
  // A message made from string `stringId` (or none, for 0) in an OK box.
  void Tell(int stringId, const QString& text) const { ui.MessageBox(&window, stringId, text); }
};

}  // namespace quillet
