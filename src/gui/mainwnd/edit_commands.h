#pragma once
// The commands that change the open database from the main window: adding,
// renaming, editing and deleting categories and accounts, moving them, and copying
// and pasting them. Each command works on the window's selection, asks through the
// editing dialogs or a confirmation, lets the database model change and save its
// lists (model operations save at once and keep the edit history), shows the save's
// message once, and has the tree follow with only the items concerned.

#include <optional>

#include "database/password_database.h"
#include "dialogs/dlg_account.h"

class QTreeWidgetItem;

namespace quillet {

class CMainDlg;

class EditCommands {
 public:
  explicit EditCommands(CMainDlg& window) : w_(window) {}

  // The hide states of the account dialog, remembered for the run; they change only
  // when the dialog ends with "确定".
  const AccountHideFlags& HideFlags() const { return hideFlags_; }

  void OnNewCategory();    // 32778
  void OnNewAccount();     // 32779
  void OnModify();         // 32802 → 32787 / 32786
  void OnDelete();         // 32797 → 32781 / 32780
  void OnRenameCategory(); // 32786
  void OnEditAccount();    // 32787
  void OnDeleteCategory(); // 32780
  void OnDeleteAccount();  // 32781
  void OnMoveUp();         // 32795 → 32788 / 32790
  void OnMoveDown();       // 32796 → 32789 / 32791
  void OnMoveAccount(MoveDirection direction);   // 32788, 32789
  void OnMoveCategory(MoveDirection direction);  // 32790, 32791
  void OnCopy();           // 32792
  void OnPaste();          // 32793

 private:
  // A message of the active string table in an OK box.
  void Tell(int stringId);
  // The selected category's item: the selection's parent when an account is
  // selected, else the selection; null without a selection.
  QTreeWidgetItem* SelectedCategoryItem() const;

  struct CategoryChoice {
    QTreeWidgetItem* item;
    const CategoryRecord* record;
  };
  struct AccountChoice {
    QTreeWidgetItem* item;
    const CategoryRecord* category;
    const AccountRecord* account;
  };
  // The selected category, or nothing after 10020 (no selection) or 10021 (its record
  // cannot be read).
  std::optional<CategoryChoice> SelectedCategory();
  // The selected account with its category, or nothing after 10023 (no account
  // selected) or 10021.
  std::optional<AccountChoice> SelectedAccount();
  // Runs a model operation (which saves) under the wait cursor.
  template <class Operation>
  auto Saving(Operation operation);

  CMainDlg& w_;
  AccountHideFlags hideFlags_;
};

}  // namespace quillet
