/*
 * Records the tree's selection as places in the database rather than pointers, and finds those
 * places again after the lists are rebuilt. The constructor sets only one of account_ and
 * category_: the account when one is selected, else the category. SelectAgain falls back from
 * account to category to clearing the selection.
 */
#include "mainwnd/kept_selection.h"

#include "mainwnd/tree_controller.h"
#include "mainwnd/tree_items.h"

namespace quillet {

KeptSelection::KeptSelection(const TreeController& tree, const PswDatabase& db) {
  if (tree.AccountSelected()) {
    const TreeController::Chosen<AccountRecord> chosen = tree.SelectedAccount();
    if (chosen) account_ = PlaceOf(db, *chosen.category, *chosen.record);
  } else if (tree.Selection() != nullptr) {
    const TreeController::Chosen<CategoryRecord> chosen = tree.SelectedCategory();
    if (chosen) category_ = PlaceOf(db, *chosen.record);
  }
}

void KeptSelection::SelectAgain(TreeController& tree, const PswDatabase& db) const {
  // An account keeps its own category's place, so when the account is gone but its category
  // remains, the category is selected instead.
  const CategoryPlace* categoryPlace = account_ ? &account_->category : category_ ? &*category_ : nullptr;
  const CategoryRecord* category = categoryPlace != nullptr ? Find(db, *categoryPlace) : nullptr;
  const AccountRecord* account = category != nullptr && account_ ? Find(*category, *account_) : nullptr;
  // Neither place found: ForgetSelection leaves the tree with nothing selected.
  if (account != nullptr)
    tree.Select(tree.ItemOf(*account));
  else if (category != nullptr)
    tree.Select(ItemOf(*category));
  else
    tree.ForgetSelection();
}

}  // namespace quillet
