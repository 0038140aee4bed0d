#pragma once
// What a tree item of the main window stands for. An item's record lies in its
// TreeController::kRecordRole; an item with a parent is an account item, one without
// a parent a category item, and nothing else tells them apart.

#include <QIcon>
#include <QTreeWidgetItem>
#include <QVariant>

#include "database/records.h"
#include "mainwnd/tree_controller.h"

namespace quillet {

// A tree item that keeps its record and images in members instead of the item's
// list of role values: a large database makes a hundred thousand of them, and each
// value set there costs a search and a copy. Other roles are the base item's.
class RecordTreeItem final : public QTreeWidgetItem {
 public:
  QVariant data(int column, int role) const override {
    if (column != 0) return QTreeWidgetItem::data(column, role);
    switch (role) {
      case TreeController::kRecordRole:
        return QVariant::fromValue(record_);
      case TreeController::kNormalImageRole:
        return normalImage_;
      case TreeController::kSelectedImageRole:
        return selectedImage_;
      case Qt::DecorationRole:
        return icon_;
      default:
        return QTreeWidgetItem::data(column, role);
    }
  }
  void setData(int column, int role, const QVariant& value) override {
    if (column != 0) return QTreeWidgetItem::setData(column, role, value);
    switch (role) {
      case TreeController::kRecordRole:
        record_ = value.value<const void*>();
        return;  // no view shows it
      case TreeController::kNormalImageRole:
        normalImage_ = value.toInt();
        return;
      case TreeController::kSelectedImageRole:
        selectedImage_ = value.toInt();
        return;
      case Qt::DecorationRole:
        icon_ = value.value<QIcon>();
        emitDataChanged();
        return;
      default:
        QTreeWidgetItem::setData(column, role, value);
    }
  }

 private:
  const void* record_ = nullptr;
  int normalImage_ = 0;
  int selectedImage_ = 0;
  QIcon icon_;
};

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

// The item of a category record, as the tree stored it. An account's item may not be
// made yet: TreeController::ItemOf makes it.
inline QTreeWidgetItem* ItemOf(const CategoryRecord& record) { return static_cast<QTreeWidgetItem*>(record.treeItem); }

template <class Record>
void SetRecord(QTreeWidgetItem* item, const Record& record) {
  item->setData(0, TreeController::kRecordRole, QVariant::fromValue(static_cast<const void*>(&record)));
  record.treeItem = item;
}

}  // namespace quillet
