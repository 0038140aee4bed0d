/*
 * Carries out the edit commands on the open database. Each handler checks the tree's selection or
 * copy mark and asks through a dialog or confirmation. It runs the model change inside
 * document_.Saving, updates only the tree items and panel concerned, then passes the save's
 * message, a repeatable change and an undo step to document_.Settle. The modify, delete and move
 * up/down commands only choose the account or category variant and run it through commands_, so
 * Register must have run before any of them. Moves exchange the records two items show, and
 * MarkedRecord carries the copy mark across that exchange.
 */
#include "mainwnd/edit_commands.h"

#include <QTreeWidget>

#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "database/edit_undo.h"
#include "database/repeatable_changes.h"
#include "dialogs/dlg_class_name.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/tree_items.h"

namespace quillet {
namespace {

// The record the copy mark was set on, taken before a move and marked again after
// it: moves exchange the records that items show, and the mark follows its record.
class MarkedRecord {
 public:
  // Keeps the marked item's account or its category, by the item's kind; with no mark both stay
  // null and MarkAgain does nothing.
  explicit MarkedRecord(const TreeController& tree) {
    if (QTreeWidgetItem* mark = tree.CopyMark()) {
      if (IsAccountItem(mark))
        account_ = AccountOf(mark);
      else
        category_ = CategoryRecordOf(mark);
    }
  }
  // Looks up whichever item now shows the kept record and marks it; only one of the two pointers
  // can be set, since the constructor fills one branch.
  void MarkAgain(TreeController& tree) const {
    if (account_ != nullptr) tree.SetCopyMark(tree.ItemOf(*account_));
    if (category_ != nullptr) tree.SetCopyMark(ItemOf(*category_));
  }

 private:
  // Null unless the mark was on an account item.
  const AccountRecord* account_ = nullptr;
  const CategoryRecord* category_ = nullptr;
};

// The sibling after `item`, else the one before it, else null.
QTreeWidgetItem* NeighbourOf(QTreeWidgetItem* item) {
  // Looks only among top-level items, so it fits category items. With categories A, B, C and C
  // given, topLevelItem(3) is null and index 2 is above zero, so B is returned; a lone category
  // gives null.
  QTreeWidget* tree = item->treeWidget();
  const int index = tree->indexOfTopLevelItem(item);
  if (QTreeWidgetItem* next = tree->topLevelItem(index + 1)) return next;
  return index > 0 ? tree->topLevelItem(index - 1) : nullptr;
}

}  // namespace

EditCommands::EditCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel)
    : context_(context), document_(document), tree_(tree), panel_(panel) {}

void EditCommands::Register(CommandRegistry& commands) {
  // Stored first: the double-click handler and the dispatching commands run other commands through
  // it.
  commands_ = &commands;
  // Enabling rules: these commands are greyed while no database is open or nothing is selected.
  const auto open = [this] { return document_.IsOpen(); };
  const auto selected = [this] { return tree_.Selection() != nullptr; };
  commands.Add(
      command::kNewCategory, [this] { OnNewCategory(); }, open);
  commands.Add(
      command::kNewAccount, [this] { OnNewAccount(); }, selected);
  commands.Add(
      command::kModify, [this] { OnModify(); }, selected);
  commands.Add(
      command::kDelete, [this] { OnDelete(); }, selected);
  // No enabling rule here; each of these handlers checks the selection itself and tells the
  // refusal.
  commands.Add(command::kRenameCategory, [this] { OnRenameCategory(); });
  commands.Add(command::kEditAccount, [this] { OnEditAccount(); });
  commands.Add(command::kDeleteCategory, [this] { OnDeleteCategory(); });
  commands.Add(command::kDeleteAccount, [this] { OnDeleteAccount(); });
  commands.Add(
      command::kMoveUp, [this] { OnMoveUp(); }, [this] { return tree_.HasPreviousSibling(); });
  commands.Add(
      command::kMoveDown, [this] { OnMoveDown(); }, [this] { return tree_.HasNextSibling(); });
  commands.Add(command::kAccountUp, [this] { OnMoveAccount(MoveDirection::kUp); });
  commands.Add(command::kAccountDown, [this] { OnMoveAccount(MoveDirection::kDown); });
  commands.Add(command::kCategoryUp, [this] { OnMoveCategory(MoveDirection::kUp); });
  commands.Add(command::kCategoryDown, [this] { OnMoveCategory(MoveDirection::kDown); });
  commands.Add(
      command::kCopy, [this] { OnCopy(); }, selected);
  commands.Add(
      command::kPaste, [this] { OnPaste(); }, [this] { return tree_.HasCopyMark(); });
  // A double click on an account edits it; on a category it keeps opening and
  // closing the category.
  QObject::connect(tree_.Widget(), &QTreeWidget::itemDoubleClicked, tree_.Widget(), [this](QTreeWidgetItem* item) {
    // Only the item that is already selected opens the editor, so a double click on an unselected
    // account does not edit it.
    if (IsAccountItem(item) && item == tree_.Selection()) commands_->Run(command::kEditAccount);
  });
}

// ---- Adding ---------------------------------------------------------------------------

// The new category is not selected.
void EditCommands::OnNewCategory() {
  if (!document_.IsOpen()) {
    context_.Tell(database_message::kNoDatabaseOpen);
    return;
  }
  CDlgClassName dialog(context_.res, context_.ui, context_.res.String(string_id::kNewCategoryName), {},
                       &context_.window, document_.Database().Limits().categoryName);
  if (dialog.exec() != QDialog::Accepted) return;
  // Taken before the add, so that Appended can derive the undo step from how the lists grew.
  const ListSizes before = SizesOf(document_.Database());
  const Added<CategoryRecord> added = document_.Saving([&](PswDatabase& db) { return db.AddCategory(dialog.Name()); });
  // The new category is selected, so that the next new account goes into it.
  tree_.Select(tree_.AddCategoryItem(*added.record));
  tree_.SelectionMoved();
  document_.Settle(added.message, repeatable::AddCategory(SecureString(dialog.Name())),
                   edit_steps::Appended(before, document_.Database()));
}

void EditCommands::OnNewAccount() {
  if (tree_.Selection() == nullptr) {
    context_.Tell(string_id::kNoCategoryForAccount);
    return;
  }
  CDlgAccount dialog(context_.res, context_.ui, context_.res.String(string_id::kNewAccountTitle), hideFlags_, {},
                     &context_.window, document_.Database().Limits());
  if (dialog.exec() != QDialog::Accepted) return;
  // Kept as soon as the dialog ends with OK, even when the category check below refuses.
  hideFlags_ = dialog.HideFlags();
  const TreeController::Chosen<CategoryRecord> category = tree_.SelectedCategory();
  if (!category) {
    context_.Tell(string_id::kCannotReadEntry);
    return;
  }
  // The place and sizes are read before the model changes, so they describe the database as it
  // was.
  const CategoryPlace place = PlaceOf(document_.Database(), *category.record);
  const ListSizes before = SizesOf(document_.Database());
  const Added<AccountRecord> added =
      document_.Saving([&](PswDatabase& db) { return db.AddAccount(*category.record, dialog.Texts()); });
  tree_.Select(tree_.AddAccountItem(category.item, *added.record));
  document_.Settle(added.message, repeatable::AddAccount(place, dialog.Texts()),
                   edit_steps::Appended(before, document_.Database()));
}

// ---- Changing ---------------------------------------------------------------------------

void EditCommands::OnModify() {
  if (tree_.Selection() == nullptr) {
    context_.Tell(string_id::kNothingToModify);
    return;
  }
  commands_->Run(tree_.AccountSelected() ? command::kEditAccount : command::kRenameCategory);
}

void EditCommands::OnRenameCategory() {
  const TreeController::Chosen<CategoryRecord> chosen = tree_.SelectedCategory();
  if (!chosen) return context_.Tell(chosen.refusal);
  CDlgClassName dialog(context_.res, context_.ui, context_.res.String(string_id::kRenameCategoryTitle),
                       chosen.record->name, &context_.window, document_.Database().Limits().categoryName);
  if (dialog.exec() != QDialog::Accepted) return;
  // Taken before the rename, while the category is still found as it was.
  const CategoryPlace place = PlaceOf(document_.Database(), *chosen.record);
  const int message =
      document_.Saving([&](PswDatabase& db) { return db.RenameCategory(*chosen.record, dialog.Name()); });
  // The name is read from the record after the rename, so the item gets the name the model stored.
  tree_.RelabelItem(chosen.item, chosen.record->name);
  document_.Settle(message, repeatable::RenameCategory(place, SecureString(dialog.Name())),
                   edit_steps::RenamedCategory(place, SecureString(dialog.Name())));
}

// The old texts go to the history on every "确定", changed or not (the model does
// that while recording is on).
void EditCommands::OnEditAccount() {
  const TreeController::Chosen<AccountRecord> chosen = tree_.SelectedAccount();
  if (!chosen) return context_.Tell(chosen.refusal);
  CDlgAccount dialog(context_.res, context_.ui, context_.res.String(string_id::kEditAccountTitle), hideFlags_,
                     *chosen.record, &context_.window, document_.Database().Limits());
  if (dialog.exec() != QDialog::Accepted) return;
  hideFlags_ = dialog.HideFlags();
  const AccountPlace place = PlaceOf(document_.Database(), *chosen.category, *chosen.record);
  // Built before EditAccount, while the record still holds the old texts; built afterwards it
  // would hold the new ones and undo would restore nothing.
  EditStep step = edit_steps::EditedAccount(place, *chosen.record, dialog.Texts());
  const int message = document_.Saving(
      [&](PswDatabase& db) { return db.EditAccount(*chosen.category, *chosen.record, dialog.Texts()); });
  tree_.RelabelItem(chosen.item, chosen.record->name);
  // The panel shows the selected account's texts, so it is filled again from the changed record.
  panel_.ShowAccount(*chosen.record);
  document_.Settle(message, repeatable::EditAccount(place, dialog.Texts()), std::move(step));
}

// ---- Deleting ---------------------------------------------------------------------------

void EditCommands::OnDelete() {
  if (tree_.Selection() == nullptr) {
    context_.Tell(string_id::kNothingToDelete);
    return;
  }
  // Runs the account or category variant, which asks and may refuse on its own.
  commands_->Run(tree_.AccountSelected() ? command::kDeleteAccount : command::kDeleteCategory);
  // The tree shows the lists: no category left, no item left.
  if (document_.Database().Categories().empty()) tree_.ForgetSelection();
}

// The question names the category and how many accounts go with it; Enter answers
// Cancel. The selection moves to the category after the deleted one, else the one
// before it.
void EditCommands::OnDeleteCategory() {
  const TreeController::Chosen<CategoryRecord> chosen = tree_.SelectedCategory();
  if (!chosen) return context_.Tell(chosen.refusal);
  QString question = context_.res.String(string_id::kDeleteCategoryQuestion)
                         .replace(QStringLiteral("%s"), FromAnsi(chosen.record->name));
  // The account count is added only when there are accounts; with three, "%d" becomes "3".
  if (const std::size_t accounts = chosen.record->accounts.size(); accounts > 0) {
    question += context_.res.String(string_id::kDeleteCategoryAccounts)
                    .replace(QStringLiteral("%d"), QString::number(accounts));
  }
  if (!context_.ui.AskOkCancel(&context_.window, string_id::kDeleteCategoryQuestion, question,
                               UiServices::DefaultButton::kCancel))
    return;
  // The neighbour is found before RemoveItem, while the item still has its index among the
  // top-level items.
  QTreeWidgetItem* next = NeighbourOf(chosen.item);
  const CategoryPlace place = PlaceOf(document_.Database(), *chosen.record);
  // Built before DeleteCategory, while the record and its accounts can still be read.
  EditStep step = edit_steps::DeletedCategory(place, *chosen.record);
  const int message = document_.Saving([&](PswDatabase& db) { return db.DeleteCategory(*chosen.record); });
  // The panel is emptied first, so that it never shows texts of a record the model has deleted.
  panel_.Clear();
  tree_.RemoveItem(chosen.item);
  tree_.ClearCopyMark(chosen.item);
  tree_.Select(next);
  document_.Settle(message, repeatable::DeleteCategory(place), std::move(step));
}

// Enter answers the question Cancel. The selection moves to the account that followed
// the deleted one, else the one before it, else to the category, whose panel is blank.
void EditCommands::OnDeleteAccount() {
  const TreeController::Chosen<AccountRecord> chosen = tree_.SelectedAccount();
  if (!chosen) return context_.Tell(chosen.refusal);
  // Taken before the item is removed; it is the fallback selection when the model names no next
  // account.
  QTreeWidgetItem* categoryItem = chosen.item->parent();
  QString question = context_.res.String(string_id::kDeleteAccountQuestion);
  // Each replace finds the first "%s" still left, so the first gets the category's name and the
  // second the account's.
  question.replace(question.indexOf(QStringLiteral("%s")), 2, FromAnsi(chosen.category->name));
  question.replace(question.indexOf(QStringLiteral("%s")), 2, FromAnsi(chosen.record->name));
  if (!context_.ui.AskOkCancel(&context_.window, string_id::kDeleteAccountQuestion, question,
                               UiServices::DefaultButton::kCancel))
    return;
  const AccountPlace place = PlaceOf(document_.Database(), *chosen.category, *chosen.record);
  EditStep step = edit_steps::DeletedAccount(place, *chosen.record);
  const AccountDeleted deleted =
      document_.Saving([&](PswDatabase& db) { return db.DeleteAccount(*chosen.category, *chosen.record); });
  panel_.Clear();
  tree_.RemoveItem(chosen.item);
  tree_.ClearCopyMark(chosen.item);
  // The model names the account to select; with none left, the category is selected.
  tree_.Select(deleted.nextSelection != nullptr ? tree_.ItemOf(*deleted.nextSelection) : categoryItem);
  document_.Settle(deleted.message, repeatable::DeleteAccount(place), std::move(step));
}

// ---- Moving -------------------------------------------------------------------------------

void EditCommands::OnMoveUp() {
  if (tree_.Selection() == nullptr) {
    context_.Tell(string_id::kNothingToMoveUp);
    return;
  }
  commands_->Run(tree_.AccountSelected() ? command::kAccountUp : command::kCategoryUp);
}

void EditCommands::OnMoveDown() {
  if (tree_.Selection() == nullptr) {
    context_.Tell(string_id::kNothingToMoveDown);
    return;
  }
  commands_->Run(tree_.AccountSelected() ? command::kAccountDown : command::kCategoryDown);
}

// The two items keep their places and exchange the records they show; the selection
// follows the moved account. At the end of the list nothing changes and nothing is
// saved.
void EditCommands::OnMoveAccount(MoveDirection direction) {
  const TreeController::Chosen<AccountRecord> chosen = tree_.SelectedAccount();
  if (!chosen) return context_.Tell(chosen.refusal);
  const AccountRecord* account = chosen.record;
  // Taken before the move: afterwards the marked item may show the other record.
  const MarkedRecord marked(tree_);
  const AccountPlace place = PlaceOf(document_.Database(), *chosen.category, *account);
  const Moved<AccountRecord> moved =
      document_.Saving([&](PswDatabase& db) { return db.MoveAccount(*chosen.category, *account, direction); });
  // Nothing moved: no item is touched, and Settle is not reached, so no message, repeatable change
  // or undo step is recorded.
  if (!moved.moved) return;
  // Both items are shown again from the records they now hold; ItemOf finds each record's item
  // after the exchange.
  tree_.ShowRecordAt(tree_.ItemOf(*account), *account);
  tree_.ShowRecordAt(tree_.ItemOf(*moved.neighbour), *moved.neighbour);
  marked.MarkAgain(tree_);
  // ItemOf now returns the item one row up or down, so the selection moves with the account.
  tree_.Select(tree_.ItemOf(*account));
  document_.Settle(moved.message, repeatable::MoveAccount(place, direction),
                   edit_steps::MovedAccount(place, direction));
}

// The two category items exchange their records, and each gets items for the
// accounts of the record it now shows; the selection follows the moved category.
void EditCommands::OnMoveCategory(MoveDirection direction) {
  const TreeController::Chosen<CategoryRecord> chosen = tree_.SelectedCategory();
  if (!chosen) return context_.Tell(chosen.refusal);
  const CategoryRecord* category = chosen.record;
  const MarkedRecord marked(tree_);
  const CategoryPlace place = PlaceOf(document_.Database(), *category);
  const Moved<CategoryRecord> moved =
      document_.Saving([&](PswDatabase& db) { return db.MoveCategory(*category, direction); });
  if (!moved.moved) return;
  // Both categories are rebuilt, since their account children must match the record each item now
  // shows.
  for (const CategoryRecord* record : {category, moved.neighbour}) {
    QTreeWidgetItem* item = ItemOf(*record);
    tree_.ShowRecordAt(item, *record);
    tree_.RebuildAccountItems(item, *record);
  }
  marked.MarkAgain(tree_);
  tree_.Select(ItemOf(*category));
  // The selection is a category now, whose panel is blank.
  panel_.Clear();
  document_.Settle(moved.message, repeatable::MoveCategory(place, direction),
                   edit_steps::MovedCategory(place, direction));
}

// ---- Copy and paste -------------------------------------------------------------------------

void EditCommands::OnCopy() { tree_.SetCopyMark(tree_.Selection()); }

// The copied record is pasted, wherever a move has put it since.
void EditCommands::OnPaste() {
  // The mark can be an account or a category; the branch is chosen by the item's kind.
  QTreeWidgetItem* mark = tree_.CopyMark();
  if (mark == nullptr) {
    context_.Tell(string_id::kNothingCopied);
    return;
  }
  if (IsAccountItem(mark)) {
    const AccountRecord* source = AccountOf(mark);
    if (source == nullptr) {
      context_.Tell(string_id::kNothingCopied);
      return;
    }
    const TreeController::Chosen<CategoryRecord> target = tree_.SelectedCategory();
    // No selection at all gets its own message; a selection that is not usable gives the tree's
    // refusal on the next line.
    if (target.item == nullptr) {
      context_.Tell(string_id::kNoPasteTarget);
      return;
    }
    if (!target) return context_.Tell(target.refusal);
    const PswDatabase& db = document_.Database();
    DatabaseChange again =
        repeatable::PasteAccount(PlaceOf(db, *CategoryRecordOf(mark->parent()), *source), PlaceOf(db, *target.record));
    const ListSizes before = SizesOf(db);
    const Added<AccountRecord> added =
        document_.Saving([&](PswDatabase& db) { return db.PasteAccount(*source, *target.record); });
    tree_.Select(tree_.AddAccountItem(target.item, *added.record));
    // db refers to the live database, so Appended compares the earlier sizes with the lists after
    // the paste.
    document_.Settle(added.message, std::move(again), edit_steps::Appended(before, db));
    return;
  }
  const CategoryRecord* source = CategoryRecordOf(mark);
  if (source == nullptr) {
    context_.Tell(string_id::kNothingCopied);
    return;
  }
  // A category needs no target: it is pasted without regard to the selection, and its new item is
  // selected.
  const CategoryPlace place = PlaceOf(document_.Database(), *source);
  const ListSizes before = SizesOf(document_.Database());
  const Added<CategoryRecord> added = document_.Saving([&](PswDatabase& db) { return db.PasteCategory(*source); });
  tree_.Select(tree_.AddCategoryItem(*added.record));
  document_.Settle(added.message, repeatable::PasteCategory(place), edit_steps::Appended(before, document_.Database()));
}

}  // namespace quillet
