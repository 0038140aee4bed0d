#pragma once
// What screen readers are told the main window is: an application's main window (a
// frame), though it is built on a dialog.

namespace quillet {

// Installs the accessibility factory for the main window. Idempotent.
void InstallMainWindowAccessible();

}  // namespace quillet
