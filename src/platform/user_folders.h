#pragma once
// Folders of the person using the program, for what their own session writes.

#include <QString>

namespace quillet {

// Where file dialogs start and files the user makes are proposed: the desktop's
// documents folder (XDG_DOCUMENTS_DIR of the user's folder settings, else
// ~/Documents) when it exists, else the home folder. Ends with "/". An installed
// program's own folder is not the user's to write, so it never stands in.
QString UserDocumentsFolder();

}  // namespace quillet
