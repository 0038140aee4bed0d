#pragma once
// What a tree item of the main window stands for. An item's record lies in its
// TreeController::kRecordRole; an item with a parent is an account item, one without
// a parent a category item, and nothing else tells them apart.

#include <QTreeWidgetItem>

#include "database/records.h"
#include "mainwnd/tree_controller.h"

namespace quillet {

inline bool IsAccountItem(const QTreeWidgetItem* item) { return item->parent() != nullptr; }

// The category item that holds `item`: its parent, or the item itself.
inline QTreeWidgetItem* CategoryItemOf(QTreeWidgetItem* item) { return item->parent() ? item->parent() : item; }

// The record of an account item; null when the item holds none.
inline const AccountRecord* AccountOf(const QTreeWidgetItem* item) {
  return static_cast<const AccountRecord*>(item->data(0, TreeController::kRecordRole).value<const void*>());
}

// The record of a category item; null when the item holds none.
inline const CategoryRecord* CategoryRecordOf(const QTreeWidgetItem* item) {
  return static_cast<const CategoryRecord*>(item->data(0, TreeController::kRecordRole).value<const void*>());
}

// The item of a record, as the tree stored it.
inline QTreeWidgetItem* ItemOf(const AccountRecord& record) { return static_cast<QTreeWidgetItem*>(record.treeItem); }
inline QTreeWidgetItem* ItemOf(const CategoryRecord& record) { return static_cast<QTreeWidgetItem*>(record.treeItem); }

template <class Record>
void SetRecord(QTreeWidgetItem* item, const Record& record) {
  item->setData(0, TreeController::kRecordRole, QVariant::fromValue(static_cast<const void*>(&record)));
  record.treeItem = item;
}

}  // namespace quillet
