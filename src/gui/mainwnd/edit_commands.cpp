#include "mainwnd/edit_commands.h"

#include <QTreeWidget>

#include "app/ansi_text.h"
#include "dialogs/dlg_class_name.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"
#include "ui_services.h"

namespace quillet {
namespace {

// The item of a record, as the view stored it.
QTreeWidgetItem* ItemOf(const AccountRecord& record) { return static_cast<QTreeWidgetItem*>(record.treeItem); }
QTreeWidgetItem* ItemOf(const CategoryRecord& record) { return static_cast<QTreeWidgetItem*>(record.treeItem); }

// The record the copy mark was set on, taken before a move and marked again after
// it: moves exchange the records that items show, and the mark follows its record.
class MarkedRecord {
 public:
  explicit MarkedRecord(const CMainDlg& w) {
    if (QTreeWidgetItem* mark = w.CopyMark()) {
      if (IsAccountItem(mark)) account_ = AccountOf(mark);
      else category_ = CategoryRecordOf(mark);
    }
  }
  void MarkAgain(CMainDlg& w) const {
    if (account_ != nullptr) w.SetCopyMark(ItemOf(*account_));
    if (category_ != nullptr) w.SetCopyMark(ItemOf(*category_));
  }

 private:
  const AccountRecord* account_ = nullptr;
  const CategoryRecord* category_ = nullptr;
};

// The sibling after `item`, else the one before it, else null.
QTreeWidgetItem* NeighbourOf(QTreeWidgetItem* item) {
  QTreeWidget* tree = item->treeWidget();
  const int index = tree->indexOfTopLevelItem(item);
  if (QTreeWidgetItem* next = tree->topLevelItem(index + 1)) return next;
  return index > 0 ? tree->topLevelItem(index - 1) : nullptr;
}

}  // namespace

void CMainDlg::RegisterEditCommands() {
  editing_ = std::make_unique<EditCommands>(*this);
  EditCommands& e = *editing_;
  commands_[command::kNewCategory] = [&e] { e.OnNewCategory(); };
  commands_[command::kNewAccount] = [&e] { e.OnNewAccount(); };
  commands_[command::kModify] = [&e] { e.OnModify(); };
  commands_[command::kDelete] = [&e] { e.OnDelete(); };
  commands_[command::kRenameCategory] = [&e] { e.OnRenameCategory(); };
  commands_[command::kEditAccount] = [&e] { e.OnEditAccount(); };
  commands_[command::kDeleteCategory] = [&e] { e.OnDeleteCategory(); };
  commands_[command::kDeleteAccount] = [&e] { e.OnDeleteAccount(); };
  commands_[command::kMoveUp] = [&e] { e.OnMoveUp(); };
  commands_[command::kMoveDown] = [&e] { e.OnMoveDown(); };
  commands_[command::kAccountUp] = [&e] { e.OnMoveAccount(MoveDirection::kUp); };
  commands_[command::kAccountDown] = [&e] { e.OnMoveAccount(MoveDirection::kDown); };
  commands_[command::kCategoryUp] = [&e] { e.OnMoveCategory(MoveDirection::kUp); };
  commands_[command::kCategoryDown] = [&e] { e.OnMoveCategory(MoveDirection::kDown); };
  commands_[command::kCopy] = [&e] { e.OnCopy(); };
  commands_[command::kPaste] = [&e] { e.OnPaste(); };
}

void EditCommands::Tell(int stringId) { w_.Ui().MessageBox(&w_, stringId, w_.Resources().String(stringId)); }

QTreeWidgetItem* EditCommands::SelectedCategoryItem() const {
  return w_.Selection() != nullptr ? CategoryItemOf(w_.Selection()) : nullptr;
}

std::optional<EditCommands::CategoryChoice> EditCommands::SelectedCategory() {
  QTreeWidgetItem* item = SelectedCategoryItem();
  if (item == nullptr) {
    Tell(10020);
    return std::nullopt;
  }
  const CategoryRecord* record = CategoryRecordOf(item);
  if (record == nullptr) {
    Tell(10021);
    return std::nullopt;
  }
  return CategoryChoice{item, record};
}

std::optional<EditCommands::AccountChoice> EditCommands::SelectedAccount() {
  QTreeWidgetItem* item = w_.Selection();
  if (item == nullptr || !IsAccountItem(item)) {
    Tell(10023);
    return std::nullopt;
  }
  const CategoryRecord* category = CategoryRecordOf(item->parent());
  const AccountRecord* account = AccountOf(item);
  if (category == nullptr || account == nullptr) {
    Tell(10021);
    return std::nullopt;
  }
  return AccountChoice{item, category, account};
}

template <class Operation>
auto EditCommands::Saving(Operation operation) {
  WaitCursor wait(w_.Ui());
  return operation();
}

// ---- Adding ---------------------------------------------------------------------------

// The new category is not selected.
void EditCommands::OnNewCategory() {
  if (!w_.IsDatabaseOpen()) {
    Tell(database_message::kNoDatabaseOpen);
    return;
  }
  CDlgClassName dialog(w_.Resources(), w_.Ui(), w_.Resources().String(10015), {}, &w_);
  if (dialog.exec() != QDialog::Accepted) return;
  const Added<CategoryRecord> added = Saving([&] { return w_.Database().AddCategory(dialog.Name()); });
  w_.AddCategoryItem(*added.record);
  w_.UpdateMoveItems();
  w_.ShowDatabaseMessage(added.message);
}

void EditCommands::OnNewAccount() {
  if (w_.Selection() == nullptr) {
    Tell(10018);
    return;
  }
  CDlgAccount dialog(w_.Resources(), w_.Ui(), w_.Resources().String(10019), hideFlags_, {}, &w_);
  if (dialog.exec() != QDialog::Accepted) return;
  hideFlags_ = dialog.HideFlags();
  QTreeWidgetItem* categoryItem = SelectedCategoryItem();
  const CategoryRecord* category = categoryItem != nullptr ? CategoryRecordOf(categoryItem) : nullptr;
  if (category == nullptr) {
    Tell(10021);
    return;
  }
  const Added<AccountRecord> added = Saving([&] { return w_.Database().AddAccount(*category, dialog.Texts()); });
  QTreeWidgetItem* item = w_.AddAccountItem(categoryItem, *added.record);
  w_.ShowDatabaseMessage(added.message);
  w_.SelectItem(item);
}

// ---- Changing ---------------------------------------------------------------------------

void EditCommands::OnModify() {
  if (w_.Selection() == nullptr) {
    Tell(10038);
    return;
  }
  w_.OnCommand(IsAccountItem(w_.Selection()) ? command::kEditAccount : command::kRenameCategory);
}

void EditCommands::OnRenameCategory() {
  const std::optional<CategoryChoice> chosen = SelectedCategory();
  if (!chosen) return;
  const auto [categoryItem, category] = *chosen;
  CDlgClassName dialog(w_.Resources(), w_.Ui(), w_.Resources().String(10026), category->name, &w_);
  if (dialog.exec() != QDialog::Accepted) return;
  const int message = Saving([&] { return w_.Database().RenameCategory(*category, dialog.Name()); });
  w_.RelabelItem(categoryItem, category->name);
  w_.ShowDatabaseMessage(message);
}

// The old texts go to the history on every "确定", changed or not (the model does
// that while recording is on).
void EditCommands::OnEditAccount() {
  const std::optional<AccountChoice> chosen = SelectedAccount();
  if (!chosen) return;
  const auto [item, category, account] = *chosen;
  CDlgAccount dialog(w_.Resources(), w_.Ui(), w_.Resources().String(10027), hideFlags_, *account, &w_);
  if (dialog.exec() != QDialog::Accepted) return;
  hideFlags_ = dialog.HideFlags();
  const int message = Saving([&] { return w_.Database().EditAccount(*category, *account, dialog.Texts()); });
  w_.RelabelItem(item, account->name);
  w_.OnShowAccounts();
  w_.ShowDatabaseMessage(message);
}

// ---- Deleting ---------------------------------------------------------------------------

void EditCommands::OnDelete() {
  if (w_.Selection() == nullptr) {
    Tell(10039);
    return;
  }
  w_.OnCommand(IsAccountItem(w_.Selection()) ? command::kDeleteAccount : command::kDeleteCategory);
  // The tree shows the lists: no category left, no item left.
  if (w_.Database().Categories().empty()) w_.ForgetSelection();
}

// The selection moves to the category after the deleted one, else the one before it.
void EditCommands::OnDeleteCategory() {
  const std::optional<CategoryChoice> chosen = SelectedCategory();
  if (!chosen) return;
  const auto [categoryItem, category] = *chosen;
  const QString question = w_.Resources().String(10022).replace(QStringLiteral("%s"), FromAnsi(category->name));
  if (!w_.Ui().AskOkCancel(&w_, 10022, question)) return;
  QTreeWidgetItem* next = NeighbourOf(categoryItem);
  const int message = Saving([&] { return w_.Database().DeleteCategory(*category); });
  w_.OnHideAccounts();
  w_.RemoveItem(categoryItem);
  w_.ClearCopyMark(categoryItem);
  w_.ShowDatabaseMessage(message);
  if (next != nullptr) w_.SelectItem(next);
}

// The selection moves to the account that followed the deleted one, else the one
// before it, else to the category, whose panel is blank.
void EditCommands::OnDeleteAccount() {
  const std::optional<AccountChoice> chosen = SelectedAccount();
  if (!chosen) return;
  const auto [item, category, account] = *chosen;
  QTreeWidgetItem* categoryItem = item->parent();
  QString question = w_.Resources().String(10024);
  question.replace(question.indexOf(QStringLiteral("%s")), 2, FromAnsi(category->name));
  question.replace(question.indexOf(QStringLiteral("%s")), 2, FromAnsi(account->name));
  if (!w_.Ui().AskOkCancel(&w_, 10024, question)) return;
  const AccountDeleted deleted = Saving([&] { return w_.Database().DeleteAccount(*category, *account); });
  w_.OnHideAccounts();
  w_.RemoveItem(item);
  w_.ClearCopyMark(item);
  w_.ShowDatabaseMessage(deleted.message);
  w_.SelectItem(deleted.nextSelection != nullptr ? ItemOf(*deleted.nextSelection) : categoryItem);
}

// ---- Moving -------------------------------------------------------------------------------

void EditCommands::OnMoveUp() {
  if (w_.Selection() == nullptr) {
    Tell(10040);
    return;
  }
  w_.OnCommand(IsAccountItem(w_.Selection()) ? command::kAccountUp : command::kCategoryUp);
}

void EditCommands::OnMoveDown() {
  if (w_.Selection() == nullptr) {
    Tell(10041);
    return;
  }
  w_.OnCommand(IsAccountItem(w_.Selection()) ? command::kAccountDown : command::kCategoryDown);
}

// The two items keep their places and exchange the records they show; the selection
// follows the moved account. At the end of the list nothing changes and nothing is
// saved.
void EditCommands::OnMoveAccount(MoveDirection direction) {
  const std::optional<AccountChoice> chosen = SelectedAccount();
  if (!chosen) return;
  const auto [item, category, account] = *chosen;
  const MarkedRecord marked(w_);
  const Moved<AccountRecord> moved =
      Saving([&] { return w_.Database().MoveAccount(*category, *account, direction); });
  if (!moved.moved) return;
  w_.ShowRecordAt(ItemOf(*account), *account);
  w_.ShowRecordAt(ItemOf(*moved.neighbour), *moved.neighbour);
  marked.MarkAgain(w_);
  w_.SelectItem(ItemOf(*account));
  w_.ShowDatabaseMessage(moved.message);
}

// The two category items exchange their records, and each gets items for the
// accounts of the record it now shows; the selection follows the moved category.
void EditCommands::OnMoveCategory(MoveDirection direction) {
  const std::optional<CategoryChoice> chosen = SelectedCategory();
  if (!chosen) return;
  const CategoryRecord* category = chosen->record;
  const MarkedRecord marked(w_);
  const Moved<CategoryRecord> moved = Saving([&] { return w_.Database().MoveCategory(*category, direction); });
  if (!moved.moved) return;
  for (const CategoryRecord* record : {category, moved.neighbour}) {
    QTreeWidgetItem* item = ItemOf(*record);
    w_.ShowRecordAt(item, *record);
    w_.RebuildAccountItems(item, *record);
  }
  marked.MarkAgain(w_);
  w_.SelectItem(ItemOf(*category));
  w_.OnHideAccounts();
  w_.ShowDatabaseMessage(moved.message);
}

// ---- Copy and paste -------------------------------------------------------------------------

void EditCommands::OnCopy() { w_.SetCopyMark(w_.Selection()); }

// The copied record is pasted, wherever a move has put it since.
void EditCommands::OnPaste() {
  QTreeWidgetItem* mark = w_.CopyMark();
  if (mark == nullptr) {
    Tell(10030);
    return;
  }
  if (IsAccountItem(mark)) {
    const AccountRecord* source = AccountOf(mark);
    if (source == nullptr) {
      Tell(10030);
      return;
    }
    QTreeWidgetItem* categoryItem = SelectedCategoryItem();
    if (categoryItem == nullptr) {
      Tell(10031);
      return;
    }
    const CategoryRecord* target = CategoryRecordOf(categoryItem);
    if (target == nullptr) {
      Tell(10021);
      return;
    }
    const Added<AccountRecord> added = Saving([&] { return w_.Database().PasteAccount(*source, *target); });
    QTreeWidgetItem* item = w_.AddAccountItem(categoryItem, *added.record);
    w_.SelectItem(item);
    w_.ShowDatabaseMessage(added.message);
    return;
  }
  const CategoryRecord* source = CategoryRecordOf(mark);
  if (source == nullptr) {
    Tell(10030);
    return;
  }
  const Added<CategoryRecord> added = Saving([&] { return w_.Database().PasteCategory(*source); });
  QTreeWidgetItem* item = w_.AddCategoryItem(*added.record);
  w_.SelectItem(item);
  w_.ShowDatabaseMessage(added.message);
}

}  // namespace quillet
