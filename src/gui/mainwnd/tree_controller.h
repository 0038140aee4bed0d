#pragma once
// The tree of categories and accounts: its widget, the selection, the copy mark and
// the items' images. It is the one place that says what is selected and why that
// cannot be used, and the one way to select an item. At most one category is open at
// a time, and it shows the open book while one of its accounts is selected. Items
// and records point at each other (tree_items.h).
//
// A category's account items are made when they are first needed: when it opens, or
// when something asks for the item of one of its accounts (ItemOf). Until then the
// category shows that it can be opened, and its accounts' `treeItem` is null; once
// made, every account of the category has its item.
//
// What the selection means for the rest of the window goes out as signals: an
// account to show, a panel to blank, the move items to update, a context menu.

#include <QObject>
#include <QPoint>

#include <list>

#include "database/records.h"
#include "resource_set.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace quillet {

class TreeController : public QObject {
  Q_OBJECT
 public:
  // Item data roles: the record the item shows, and its two image indexes.
  static constexpr int kRecordRole = Qt::UserRole;
  static constexpr int kNormalImageRole = Qt::UserRole + 1;
  static constexpr int kSelectedImageRole = Qt::UserRole + 2;

  // The context popups of menu 135 that the tree opens: on an item, and elsewhere.
  static constexpr int kItemPopup = 1;   // "编辑"
  static constexpr int kSpacePopup = 2;  // "NEW"

  // Sets up `tree`, which stays the caller's child widget.
  TreeController(const ResourceSet& resources, QTreeWidget* tree, QObject* parent = nullptr);

  QTreeWidget* Widget() const { return tree_; }

  // ---- The selection ----
  // The item the window takes as selected, or null.
  QTreeWidgetItem* Selection() const { return selection_; }
  bool HasPreviousSibling() const;
  bool HasNextSibling() const;
  bool AccountSelected() const;

  template <class Record>
  struct Chosen {
    QTreeWidgetItem* item = nullptr;
    const Record* record = nullptr;
    const CategoryRecord* category = nullptr;  // the record's category
    int refusal = 0;                           // the string that says why there is nothing to use; 0 when there is
    explicit operator bool() const { return refusal == 0; }
  };
  // The selected category (the selection's parent when an account is selected);
  // refused with 10020 without a selection, 10021 when its record cannot be read.
  Chosen<CategoryRecord> SelectedCategory() const;
  // The selected account; refused with 10023 when no account is selected, 10021 when
  // its records cannot be read.
  Chosen<AccountRecord> SelectedAccount() const;
  // The selected category's item, or null without a selection.
  QTreeWidgetItem* SelectedCategoryItem() const;

  // Selects `item` as a click would, its category opened first (the one open before
  // closes); the selection rule runs, also when it was selected already. Nothing for
  // null.
  void Select(QTreeWidgetItem* item);
  // After the last item is gone: no selection, no copy mark, the move items grey.
  void ForgetSelection();
  // Tells whoever follows the selection that the move items may have changed.
  void SelectionMoved() { emit MoveItemsChanged(); }

  // ---- The copy mark ----
  // The item "复制" marked, or null. It is "gone" when its item was deleted or
  // rebuilt while the mark stayed set.
  QTreeWidgetItem* CopyMark() const { return copyMarkGone_ ? nullptr : copyMark_; }
  bool HasCopyMark() const { return copyMark_ != nullptr; }
  void SetCopyMark(QTreeWidgetItem* item);
  // Clears the mark when it is `item` (or, without an item, in any case).
  void ClearCopyMark(QTreeWidgetItem* item = nullptr);

  // ---- The items of records ----
  // The item of an account of the tree's lists, its category's account items made
  // first when they are not yet; null when no category item holds the account.
  QTreeWidgetItem* ItemOf(const AccountRecord& account);
  // Makes the account items of `categoryItem` when they are not made yet; returns it.
  QTreeWidgetItem* WithAccountItems(QTreeWidgetItem* categoryItem);

  // ---- Filling and following one change ----
  // Rebuilds the tree from the lists: one item per category, their account items made
  // when needed; nothing is expanded or selected, and the copy mark is gone with the
  // items it pointed at.
  void Fill(const CategoryList& categories);
  // Deletes every item and forgets the selection and the copy mark.
  void Empty();
  // Appends a category's item at the end of the root.
  QTreeWidgetItem* AddCategoryItem(const CategoryRecord& category);
  // Gives an account appended to the lists its item, at the end of its category's
  // item (whose account items are made first), and returns it.
  QTreeWidgetItem* AddAccountItem(QTreeWidgetItem* categoryItem, const AccountRecord& account);
  // Makes `item` show `record` (a record that has moved to the item's place).
  void ShowRecordAt(QTreeWidgetItem* item, const CategoryRecord& record);
  void ShowRecordAt(QTreeWidgetItem* item, const AccountRecord& record);
  void RelabelItem(QTreeWidgetItem* item, const SecureString& name);
  // Deletes an item with its children. A selection among them is forgotten; a copy
  // mark among them stays set, and paste then finds its item gone.
  void RemoveItem(QTreeWidgetItem* item);
  // Replaces a category item's children with the account items of `category` (made
  // now when the item is open, else when needed). A selection among the old ones
  // falls back to the category item; a copy mark among them is gone, as for
  // RemoveItem.
  void RebuildAccountItems(QTreeWidgetItem* categoryItem, const CategoryRecord& category);

  // A right-button press or release on the tree's viewport: eaten, so that only the
  // rules of the context menu change the selection.
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // An account was selected: the panel shows it.
  void AccountChosen(const AccountRecord& account);
  // The panel is to be blank.
  void PanelCleared();
  // The selection changed: the move items follow it.
  void MoveItemsChanged();
  // A right click: popup `popup` of menu 135 at `globalPosition`.
  void ContextMenuRequested(int popup, const QPoint& globalPosition);

 private:
  QTreeWidgetItem* MakeCategoryItem(const CategoryRecord& category) const;
  QTreeWidgetItem* MakeAccountItem(const AccountRecord& account) const;
  void OnSelectionChanged(QTreeWidgetItem* item);
  void OnExpandedOrCollapsed(QTreeWidgetItem* item);
  void OnContextMenu(const QPoint& position);
  // Closes the selected category when it is not `keep`, with the closed book.
  void CloseSelectedCategoryUnless(QTreeWidgetItem* keep);
  // Puts the selection back when the user empties it (Ctrl+click on the selected
  // item): the window always shows the item it takes as selected.
  void KeepSelection();
  // Forgets an item that is about to be deleted: the selection falls back to
  // `fallback`, and a copy mark on it is gone.
  void ForgetItem(QTreeWidgetItem* item, QTreeWidgetItem* fallback);
  void SetItemImages(QTreeWidgetItem* item, int normal, int selected) const;
  void CollapseItem(QTreeWidgetItem* item);
  void ExpandItem(QTreeWidgetItem* item);

  const ResourceSet& res_;
  QTreeWidget* tree_;
  QTreeWidgetItem* selection_ = nullptr;
  QTreeWidgetItem* copyMark_ = nullptr;
  bool copyMarkGone_ = false;   // the marked item was deleted or rebuilt
  bool ownTreeChange_ = false;  // set while the controller itself expands or collapses
};

}  // namespace quillet
