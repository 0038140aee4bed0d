#pragma once
// The commands that change the open database's lists: adding, renaming, editing and
// deleting categories and accounts, moving them, and copying and pasting them. Each
// command works on the tree's selection, asks through the editing dialogs or a
// confirmation, lets the database model change and save its lists (model operations
// save at once and keep the edit history), shows the save's message once, and has
// the tree follow with only the items concerned.

#include "database/password_database.h"
#include "dialogs/dlg_account.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class DatabaseDocument;
class DetailPanel;
class TreeController;

class EditCommands {
 public:
  EditCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel);

  // The commands of "编辑" but find, import and export, with their enabling rules.
  void Register(CommandRegistry& commands);

  // The hide states of the account dialog, remembered for the run; they change only
  // when the dialog ends with "确定".
  const AccountHideFlags& HideFlags() const { return hideFlags_; }

  void OnNewCategory();                          // 32778
  void OnNewAccount();                           // 32779
  void OnModify();                               // 32802 → 32787 / 32786
  void OnDelete();                               // 32797 → 32781 / 32780
  void OnRenameCategory();                       // 32786
  void OnEditAccount();                          // 32787
  void OnDeleteCategory();                       // 32780
  void OnDeleteAccount();                        // 32781
  void OnMoveUp();                               // 32795 → 32788 / 32790
  void OnMoveDown();                             // 32796 → 32789 / 32791
  void OnMoveAccount(MoveDirection direction);   // 32788, 32789
  void OnMoveCategory(MoveDirection direction);  // 32790, 32791
  void OnCopy();                                 // 32792
  void OnPaste();                                // 32793

 private:
  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  const CommandRegistry* commands_ = nullptr;
  AccountHideFlags hideFlags_;
};

}  // namespace quillet
