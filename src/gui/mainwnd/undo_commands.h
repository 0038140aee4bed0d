#pragma once
// "撤销" and "重做" of "编辑": take back this opening's changes made in the window
// (adding, renaming, editing, deleting, moving, pasting, importing), newest first,
// and make them again. Each is a change of its own, written to the file at once; when
// another program wrote the file meanwhile it is made on that version, and refused,
// with the message of such changes, when its record is gone. The tree is built again
// from the lists afterwards, the selection kept by name and place.

#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class DatabaseDocument;
class DetailPanel;
class TreeController;

class UndoCommands {
 public:
  UndoCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel);

  void Register(CommandRegistry& commands);

  void OnUndo();
  void OnRedo();

 private:
  void Step(bool undo);

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
};

}  // namespace quillet
