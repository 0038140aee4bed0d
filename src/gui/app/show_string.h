#pragma once
// The one way a window shows an entry of the string table in an OK box: the box
// carries the entry's ID, so that the scripted services of the tests see which
// message it was.

#include "resource_set.h"
#include "ui_services.h"

namespace quillet {

inline void ShowString(UiServices& ui, QWidget* parent, const ResourceSet& resources, int stringId) {
  ui.MessageBox(parent, stringId, resources.String(stringId));
}

}  // namespace quillet
