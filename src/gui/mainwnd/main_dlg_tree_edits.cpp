// The tree following one change of the lists: adding, removing, relabelling or
// rebuilding touches only the items of the records concerned, never the whole tree.
// The selection and the copy mark point at items, so every deletion first tells them.

#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "app/ansi_text.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"

namespace quillet {

// Items are made apart from the view and handed to it whole: a category with all its
// accounts is laid out once, not once per account.
QTreeWidgetItem* CMainDlg::MakeCategoryItem(const CategoryRecord& category) const {
  auto* item = new QTreeWidgetItem;
  item->setText(0, FromAnsi(category.name));
  SetRecord(item, category);
  SetItemImages(item, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
  QList<QTreeWidgetItem*> accountItems;
  accountItems.reserve(static_cast<qsizetype>(category.accounts.size()));
  for (const AccountRecord& account : category.accounts) accountItems.append(MakeAccountItem(account));
  item->addChildren(accountItems);
  return item;
}

QTreeWidgetItem* CMainDlg::MakeAccountItem(const AccountRecord& account) const {
  auto* item = new QTreeWidgetItem;
  item->setText(0, FromAnsi(account.name));
  SetRecord(item, account);
  SetItemImages(item, ResourceSet::kPadlock, ResourceSet::kTick);
  return item;
}

QTreeWidgetItem* CMainDlg::AddCategoryItem(const CategoryRecord& category) {
  QTreeWidgetItem* item = MakeCategoryItem(category);
  tree_->addTopLevelItem(item);
  return item;
}

QTreeWidgetItem* CMainDlg::AddAccountItem(QTreeWidgetItem* categoryItem, const AccountRecord& account) {
  QTreeWidgetItem* item = MakeAccountItem(account);
  categoryItem->addChild(item);
  return item;
}

void CMainDlg::ShowRecordAt(QTreeWidgetItem* item, const CategoryRecord& record) {
  SetRecord(item, record);
  RelabelItem(item, record.name);
}

void CMainDlg::ShowRecordAt(QTreeWidgetItem* item, const AccountRecord& record) {
  SetRecord(item, record);
  RelabelItem(item, record.name);
}

void CMainDlg::RelabelItem(QTreeWidgetItem* item, const SecureString& name) { item->setText(0, FromAnsi(name)); }

void CMainDlg::ForgetItem(QTreeWidgetItem* item, QTreeWidgetItem* fallback) {
  if (selection_ == item) selection_ = fallback;
  if (copyMark_ == item) copyMarkGone_ = true;
}

void CMainDlg::RemoveItem(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) ForgetItem(item->child(i), nullptr);
  ForgetItem(item, nullptr);
  QScopedValueRollback<bool> own(ownTreeChange_, true);
  delete item;
}

void CMainDlg::RebuildAccountItems(QTreeWidgetItem* categoryItem, const CategoryRecord& category) {
  {
    QScopedValueRollback<bool> own(ownTreeChange_, true);
    const QList<QTreeWidgetItem*> children = categoryItem->takeChildren();
    for (QTreeWidgetItem* child : children) ForgetItem(child, categoryItem);
    qDeleteAll(children);
  }
  QList<QTreeWidgetItem*> accountItems;
  accountItems.reserve(static_cast<qsizetype>(category.accounts.size()));
  for (const AccountRecord& account : category.accounts) accountItems.append(MakeAccountItem(account));
  categoryItem->addChildren(accountItems);
}

// An account's category opens first, as a person would open it to choose the
// account; the view cannot select what it does not show.
void CMainDlg::SelectItem(QTreeWidgetItem* item) {
  if (item->parent() != nullptr && !item->parent()->isExpanded()) ExpandItem(item->parent());
  if (item->isSelected() && selection_ == item) {
    OnTreeSelectionChanged(item);
    return;
  }
  tree_->setCurrentItem(item);
}

void CMainDlg::ForgetSelection() {
  selection_ = nullptr;
  ClearCopyMark();
  UpdateMoveItems();
}

void CMainDlg::KeepSelection() {
  const QSignalBlocker block(tree_);
  selection_->setSelected(true);
}

void CMainDlg::SetCopyMark(QTreeWidgetItem* item) {
  copyMark_ = item;
  copyMarkGone_ = false;
}

void CMainDlg::ClearCopyMark(QTreeWidgetItem* item) {
  if (item != nullptr && copyMark_ != item) return;
  copyMark_ = nullptr;
  copyMarkGone_ = false;
}

}  // namespace quillet
