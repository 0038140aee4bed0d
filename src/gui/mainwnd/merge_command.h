#pragma once
// "文件 → 合并…": another copy of the open database (a conflict copy a file-sync tool
// left, a copy from another machine) is merged into it record by record, with its
// own password, which may differ. The window then shows the merged lists and what
// was taken from each side and decided; a failure says what became of both files.
// After a conflict copy of the open file was merged, the copy may go to the trash.

#include <QString>

#include "mainwnd/window_context.h"
#include "secure/wipe.h"

namespace quillet {

class DatabaseDocument;
class DetailPanel;
class FileChooser;
class TreeController;

class MergeCommand {
 public:
  MergeCommand(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel,
               FileChooser& chooser)
      : context_(context), document_(document), tree_(tree), panel_(panel), chooser_(chooser) {}

  // Asks for the other database in the file dialog and merges it.
  void OnMerge();
  // Asks for the password of `path` and merges that file into the open database;
  // true when the open database now holds everything of it.
  bool MergeFile(const QString& path);

 private:
  // The merge itself with the password given; the database message of opening the
  // other file (a wrong password asks again).
  int MergeWith(const QString& path, const SecureString& keyText, bool& merged);
  // Offers to move the merged conflict copy at `path` to the trash.
  void OfferTrash(const QString& path);

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  FileChooser& chooser_;
};

}  // namespace quillet
