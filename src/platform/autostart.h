#pragma once
// Starting the program when the user logs in: a desktop entry "Vexil.desktop" in the
// user's autostart folder, as the desktops of freedesktop.org read it. The entry is
// written or removed on request and never read back; failures are not reported.

#include <QString>

namespace quillet::autostart {

// The user's autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
QString Folder();
// The path of the entry in that folder.
QString EntryPath();

// The entry's text, starting the program at `executable` without arguments.
QString EntryText(const QString& executable);
// Writes the entry (creating the folder), replacing any earlier one; false on failure.
bool Write(const QString& executable);
// Removes the entry; false when there was none or it could not be removed.
bool Remove();

}  // namespace quillet::autostart
