#include "mainwnd/tree_controller.h"

#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "mainwnd/tree_items.h"

namespace quillet {
namespace {

int IndexOf(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  return parent ? parent->indexOfChild(item) : item->treeWidget()->indexOfTopLevelItem(item);
}

int SiblingCount(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  return parent ? parent->childCount() : item->treeWidget()->topLevelItemCount();
}

// The view's own handling of a right-button press would select the row under the
// mouse and open or close a category whose expander was hit, before the context menu
// shows. The context-menu request arrives all the same.
bool IsRightButtonEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
      return false;
  }
}

// A category item shows its expander before its account items are made, and that
// is what tells the two states apart: made, the expander follows the children.
bool AccountItemsMade(const QTreeWidgetItem* categoryItem) {
  return categoryItem->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator;
}

// Leaves the account items of `categoryItem`, which shows `category`, to be made when
// needed; a category without accounts has nothing to make.
void AwaitAccountItems(QTreeWidgetItem* categoryItem, const CategoryRecord& category) {
  categoryItem->setChildIndicatorPolicy(category.accounts.empty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                                  : QTreeWidgetItem::ShowIndicator);
}

// The accounts of `category` point at no item.
void ForgetAccountItems(const CategoryRecord& category) {
  for (const AccountRecord& account : category.accounts) account.treeItem = nullptr;
}

}  // namespace

TreeController::TreeController(const ResourceSet& resources, QTreeWidget* tree, QObject* parent)
    : QObject(parent), res_(resources), tree_(tree) {
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  // A screen reader names the tree, and its hidden header, by what the tree holds (the
  // header read as the column's number otherwise).
  tree_->setAccessibleName(resources.String(string_id::kTreeName));
  tree_->setHeaderLabel(tree_->accessibleName());
  tree_->setRootIsDecorated(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setIconSize(QSize(16, 16));
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette palette = tree_->palette();
  palette.setColor(QPalette::Base, QColor(192, 192, 192));
  tree_->setPalette(palette);

  // The selection, not the current item: a view that gains the focus makes its first
  // item current without selecting it, which is no choice of the user's.
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (!selected.isEmpty()) {
      OnSelectionChanged(selected.front());
    } else if (selection_ != nullptr) {
      KeepSelection();
    }
  });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    WithAccountItems(item);
    OnExpandedOrCollapsed(item);
  });
  connect(tree_, &QTreeWidget::itemCollapsed, this, &TreeController::OnExpandedOrCollapsed);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &TreeController::OnContextMenu);
  tree_->viewport()->installEventFilter(this);
}

bool TreeController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_->viewport() && IsRightButtonEvent(event)) return true;
  return QObject::eventFilter(watched, event);
}

// ---- The selection ----------------------------------------------------------------

bool TreeController::HasPreviousSibling() const { return selection_ != nullptr && IndexOf(selection_) > 0; }

bool TreeController::HasNextSibling() const {
  return selection_ != nullptr && IndexOf(selection_) + 1 < SiblingCount(selection_);
}

bool TreeController::AccountSelected() const { return selection_ != nullptr && IsAccountItem(selection_); }

QTreeWidgetItem* TreeController::SelectedCategoryItem() const {
  return selection_ != nullptr ? CategoryItemOf(selection_) : nullptr;
}

TreeController::Chosen<CategoryRecord> TreeController::SelectedCategory() const {
  Chosen<CategoryRecord> chosen;
  chosen.item = SelectedCategoryItem();
  if (chosen.item == nullptr) {
    chosen.refusal = string_id::kNoCategorySelected;
    return chosen;
  }
  chosen.record = CategoryRecordOf(chosen.item);
  chosen.category = chosen.record;
  if (chosen.record == nullptr) chosen.refusal = string_id::kCannotReadEntry;
  return chosen;
}

TreeController::Chosen<AccountRecord> TreeController::SelectedAccount() const {
  Chosen<AccountRecord> chosen;
  if (!AccountSelected()) {
    chosen.refusal = string_id::kNoAccountSelected;
    return chosen;
  }
  chosen.item = selection_;
  chosen.category = CategoryRecordOf(selection_->parent());
  chosen.record = AccountOf(selection_);
  if (chosen.category == nullptr || chosen.record == nullptr) chosen.refusal = string_id::kCannotReadEntry;
  return chosen;
}

void TreeController::CloseSelectedCategoryUnless(QTreeWidgetItem* keep) {
  if (selection_ == nullptr) return;
  QTreeWidgetItem* category = CategoryItemOf(selection_);
  if (category == keep) return;
  SetItemImages(category, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
  CollapseItem(category);
}

// An account's category opens first, as a person would open it to choose the
// account; the view cannot select what it does not show.
void TreeController::Select(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  CloseSelectedCategoryUnless(CategoryItemOf(item));
  if (item->parent() != nullptr) ExpandItem(item->parent());
  if (item->isSelected() && selection_ == item) {
    OnSelectionChanged(item);
  } else {
    tree_->setCurrentItem(item);
  }
  tree_->scrollToItem(item);
}

void TreeController::ForgetSelection() {
  selection_ = nullptr;
  ClearCopyMark();
  emit MoveItemsChanged();
}

void TreeController::KeepSelection() {
  const QSignalBlocker block(tree_);
  selection_->setSelected(true);
}

// Selecting an account always shows its fields, even after the panel was blanked;
// selecting a category always blanks the panel.
void TreeController::OnSelectionChanged(QTreeWidgetItem* item) {
  if (!IsAccountItem(item) && selection_ != nullptr) {
    CloseSelectedCategoryUnless(item);
    emit PanelCleared();
  } else {
    selection_ = item;
    if (IsAccountItem(item)) {
      if (const AccountRecord* account = AccountOf(item)) {
        emit AccountChosen(*account);
        SetItemImages(item->parent(), ResourceSet::kOpenBook, ResourceSet::kOpenBook);
      }
    } else {
      ExpandItem(item);
      emit PanelCleared();
    }
  }
  selection_ = item;
  emit MoveItemsChanged();
}

void TreeController::OnExpandedOrCollapsed(QTreeWidgetItem* item) {
  if (ownTreeChange_) return;
  CloseSelectedCategoryUnless(item);
  tree_->setCurrentItem(item);
  emit MoveItemsChanged();
  emit PanelCleared();
}

// Anywhere on an item's row (its expander and the empty rest of the row too) counts
// as on the item; only the space below the last row is empty.
void TreeController::OnContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = tree_->itemAt(position);
  int popup = kSpacePopup;
  if (item != nullptr) {
    tree_->setFocus();
    tree_->setCurrentItem(item);
    popup = kItemPopup;
  }
  emit MoveItemsChanged();
  emit ContextMenuRequested(popup, tree_->viewport()->mapToGlobal(position));
}

// ---- The copy mark ------------------------------------------------------------------

void TreeController::SetCopyMark(QTreeWidgetItem* item) {
  copyMark_ = item;
  copyMarkGone_ = false;
}

void TreeController::ClearCopyMark(QTreeWidgetItem* item) {
  if (item != nullptr && copyMark_ != item) return;
  copyMark_ = nullptr;
  copyMarkGone_ = false;
}

// ---- The items of records -------------------------------------------------------------

// Only the categories whose account items are not made yet can hold an account
// without an item.
QTreeWidgetItem* TreeController::ItemOf(const AccountRecord& account) {
  const auto isAccount = [&account](const AccountRecord& candidate) { return &candidate == &account; };
  for (int i = 0; account.treeItem == nullptr && i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* categoryItem = tree_->topLevelItem(i);
    const CategoryRecord* category = AccountItemsMade(categoryItem) ? nullptr : CategoryRecordOf(categoryItem);
    if (category != nullptr && std::ranges::any_of(category->accounts, isAccount)) WithAccountItems(categoryItem);
  }
  return static_cast<QTreeWidgetItem*>(account.treeItem);
}

// All of a category's account items are made in one step and handed to the view
// whole: the category is laid out once, not once per account.
QTreeWidgetItem* TreeController::WithAccountItems(QTreeWidgetItem* categoryItem) {
  if (AccountItemsMade(categoryItem)) return categoryItem;
  categoryItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  const CategoryRecord* category = CategoryRecordOf(categoryItem);
  if (category == nullptr) return categoryItem;
  QList<QTreeWidgetItem*> accountItems;
  accountItems.reserve(static_cast<qsizetype>(category->accounts.size()));
  for (const AccountRecord& account : category->accounts) accountItems.append(MakeAccountItem(account));
  categoryItem->addChildren(accountItems);
  return categoryItem;
}

// ---- Filling and following one change -------------------------------------------------

// The selection and the copy mark are forgotten first: they point at the items.
void TreeController::Empty() {
  selection_ = nullptr;
  ClearCopyMark();
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  tree_->clear();
}

// The items are made apart from the view and handed to it in one step: the view
// then lays out the whole tree once instead of once per item. Lists read anew point
// at no item; lists shown before (an import adds to them) still point at the items
// just deleted, and only their accounts are walked to forget them.
void TreeController::Fill(const CategoryList& categories) {
  Empty();
  QList<QTreeWidgetItem*> categoryItems;
  categoryItems.reserve(static_cast<qsizetype>(categories.size()));
  for (const CategoryRecord& category : categories) {
    if (category.treeItem != nullptr) ForgetAccountItems(category);
    categoryItems.append(MakeCategoryItem(category));
  }
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  tree_->addTopLevelItems(categoryItems);
}

void TreeController::SetItemImages(QTreeWidgetItem* item, int normal, int selected) const {
  item->setData(0, kNormalImageRole, normal);
  item->setData(0, kSelectedImageRole, selected);
  item->setIcon(0, res_.TreeIcon(normal, selected));
}

void TreeController::CollapseItem(QTreeWidgetItem* item) {
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  item->setExpanded(false);
}

// The account items are made before the category opens, so that it is laid out once.
void TreeController::ExpandItem(QTreeWidgetItem* item) {
  WithAccountItems(item);
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  item->setExpanded(true);
}

// A category's item is made without its account items (its accounts point at none).
QTreeWidgetItem* TreeController::MakeCategoryItem(const CategoryRecord& category) const {
  auto* item = new RecordTreeItem;
  item->setText(0, FromAnsi(category.name));
  SetRecord(item, category);
  SetItemImages(item, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
  AwaitAccountItems(item, category);
  return item;
}

QTreeWidgetItem* TreeController::MakeAccountItem(const AccountRecord& account) const {
  auto* item = new RecordTreeItem;
  item->setText(0, FromAnsi(account.name));
  SetRecord(item, account);
  SetItemImages(item, ResourceSet::kPadlock, ResourceSet::kTick);
  return item;
}

QTreeWidgetItem* TreeController::AddCategoryItem(const CategoryRecord& category) {
  QTreeWidgetItem* item = MakeCategoryItem(category);
  tree_->addTopLevelItem(item);
  return item;
}

// Account items made now include the new account's.
QTreeWidgetItem* TreeController::AddAccountItem(QTreeWidgetItem* categoryItem, const AccountRecord& account) {
  WithAccountItems(categoryItem);
  if (account.treeItem == nullptr) categoryItem->addChild(MakeAccountItem(account));
  return static_cast<QTreeWidgetItem*>(account.treeItem);
}

void TreeController::ShowRecordAt(QTreeWidgetItem* item, const CategoryRecord& record) {
  SetRecord(item, record);
  RelabelItem(item, record.name);
}

void TreeController::ShowRecordAt(QTreeWidgetItem* item, const AccountRecord& record) {
  SetRecord(item, record);
  RelabelItem(item, record.name);
}

void TreeController::RelabelItem(QTreeWidgetItem* item, const SecureString& name) { item->setText(0, FromAnsi(name)); }

void TreeController::ForgetItem(QTreeWidgetItem* item, QTreeWidgetItem* fallback) {
  if (selection_ == item) selection_ = fallback;
  if (copyMark_ == item) copyMarkGone_ = true;
}

void TreeController::RemoveItem(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) ForgetItem(item->child(i), nullptr);
  ForgetItem(item, nullptr);
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  delete item;
}

void TreeController::RebuildAccountItems(QTreeWidgetItem* categoryItem, const CategoryRecord& category) {
  {
    QScopedValueRollback<bool> own(ownTreeChange_, true);
    const QList<QTreeWidgetItem*> children = categoryItem->takeChildren();
    for (QTreeWidgetItem* child : children) ForgetItem(child, categoryItem);
    qDeleteAll(children);
  }
  ForgetAccountItems(category);
  AwaitAccountItems(categoryItem, category);
  if (categoryItem->isExpanded()) WithAccountItems(categoryItem);
}

}  // namespace quillet
