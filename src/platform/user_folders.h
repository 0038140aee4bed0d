#pragma once
// Folders of the person using the program, for what their own session writes.

#include <QString>

namespace quillet {

// Where file dialogs start and files the user makes are proposed: the desktop's
// documents folder (XDG_DOCUMENTS_DIR of the user's folder settings, else
// ~/Documents) when it exists, else the home folder. Ends with "/". An installed
// program's own folder is not the user's to write, so it never stands in.
QString UserDocumentsFolder();

// The framework's own dialogs keep their state (the file dialog's recent folders
// and places) in a settings file of the framework; it goes to `folder`, made
// readable by the user alone when it does not exist yet, instead of beside the
// desktop's configuration files, readable by everyone.
void KeepFrameworkSettingsIn(const QString& folder);

}  // namespace quillet
