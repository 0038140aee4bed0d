#pragma once
// Moving a file to the desktop's trash, where the file manager can show it and put it
// back: the trash of the person's home ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) for a file on the same device, else the trash at the top of
// the file's own mount ($topdir/.Trash/$uid when $topdir/.Trash is a sticky folder
// and no link, else $topdir/.Trash-$uid). The file is renamed into the trash's
// files/ folder, never copied and deleted, after its info/NAME.trashinfo (the
// original path, percent-encoded, and the deletion time) was made there. A name
// already in the trash gives "name.2.psw", "name.3.psw" and so on.
//
// A failure at any step leaves the file where it was and no trash info behind.

#include <string>

namespace quillet::fs {

struct TrashResult {
  bool moved = false;
  int cause = 0;            // errno of the failure
  std::string trash;        // the trash folder used or tried
  std::string trashedFile;  // where the file now lies (files/NAME)
  std::string infoFile;     // its info/NAME.trashinfo
};

// The home trash: $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
std::string HomeTrashFolder();

// Moves the file at `path` to the trash (`homeTrash` for a file on its device).
TrashResult MoveToTrash(const std::string& path, const std::string& homeTrash = HomeTrashFolder());

// `path` with every byte but letters, digits, "/" and -_.!~*'() written as %XX, as
// a .trashinfo's Path holds it.
std::string PercentEncodePath(const std::string& path);

}  // namespace quillet::fs
