// The tree of categories and accounts: how it is filled, and how the window follows
// the user's selections and expansions. At most one category is open at a time, and
// it shows the open book while one of its accounts is selected. Items and records
// point at each other (tree_items.h).

#include <QFontMetrics>
#include <QMouseEvent>
#include <QTreeWidget>

#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"

namespace quillet {
namespace {

class Flag {
 public:
  explicit Flag(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~Flag() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

void CMainDlg::SetUpTree() {
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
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
      OnTreeSelectionChanged(selected.front());
    } else if (selection_ != nullptr) {
      KeepSelection();
    }
  });
  connect(tree_, &QTreeWidget::itemExpanded, this, &CMainDlg::OnTreeExpandedOrCollapsed);
  connect(tree_, &QTreeWidget::itemCollapsed, this, &CMainDlg::OnTreeExpandedOrCollapsed);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, &CMainDlg::OnTreeContextMenu);
  tree_->viewport()->installEventFilter(this);
}

// The view's own handling of a right-button press would select the row under the
// mouse and open or close a category whose expander was hit, before the context menu
// shows. The context-menu request arrives all the same.
bool CMainDlg::IsRightButtonEvent(QEvent* event) const {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    default:
      return false;
  }
}

// The selection and the copy mark are forgotten first: they point at the items.
void CMainDlg::EmptyTree() {
  selection_ = nullptr;
  ClearCopyMark();
  Flag own(ownTreeChange_);
  tree_->clear();
}

// The items are made apart from the view and handed to it in one step: the view
// then lays out the whole tree once instead of once per item.
void CMainDlg::FillTree() {
  EmptyTree();
  QList<QTreeWidgetItem*> categoryItems;
  categoryItems.reserve(static_cast<qsizetype>(db_.Categories().size()));
  for (const CategoryRecord& category : db_.Categories()) categoryItems.append(MakeCategoryItem(category));
  Flag own(ownTreeChange_);
  tree_->addTopLevelItems(categoryItems);
}

void CMainDlg::SetItemImages(QTreeWidgetItem* item, int normal, int selected) const {
  item->setData(0, kNormalImageRole, normal);
  item->setData(0, kSelectedImageRole, selected);
  item->setIcon(0, res_.TreeIcon(normal, selected));
}

void CMainDlg::CollapseItem(QTreeWidgetItem* item) {
  Flag own(ownTreeChange_);
  item->setExpanded(false);
}

void CMainDlg::ExpandItem(QTreeWidgetItem* item) {
  Flag own(ownTreeChange_);
  item->setExpanded(true);
}

// Selecting an account always shows its fields, even after the panel was blanked;
// selecting a category always blanks the panel.
void CMainDlg::OnTreeSelectionChanged(QTreeWidgetItem* item) {
  if (!IsAccountItem(item) && selection_ != nullptr) {
    QTreeWidgetItem* category = CategoryItemOf(selection_);
    if (category != item) {
      SetItemImages(category, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
      CollapseItem(category);
    }
    OnHideAccounts();
  } else {
    selection_ = item;
    if (IsAccountItem(item)) {
      if (const AccountRecord* account = AccountOf(item)) {
        FillPanel(*account);
        SetItemImages(item->parent(), ResourceSet::kOpenBook, ResourceSet::kOpenBook);
      }
    } else {
      ExpandItem(item);
      OnHideAccounts();
    }
  }
  selection_ = item;
  UpdateMoveItems();
}

void CMainDlg::OnTreeExpandedOrCollapsed(QTreeWidgetItem* item) {
  if (ownTreeChange_) return;
  if (selection_ != nullptr) {
    QTreeWidgetItem* category = CategoryItemOf(selection_);
    if (category != item) {
      SetItemImages(category, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
      CollapseItem(category);
    }
  }
  tree_->setCurrentItem(item);
  UpdateMoveItems();
  OnHideAccounts();
}

bool CMainDlg::IsOnItemLabel(QTreeWidgetItem* item, const QPoint& position) const {
  // The item's row from its icon to the end of its text; the empty rest of the row
  // counts as empty space.
  QRect label = tree_->visualItemRect(item);
  const int width = tree_->iconSize().width() + 8 + QFontMetrics(tree_->font()).horizontalAdvance(item->text(0)) + 6;
  label.setWidth(std::min(label.width(), width));
  return label.contains(position);
}

void CMainDlg::OnTreeContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = tree_->itemAt(position);
  int popup = 2;  // "NEW"
  if (item != nullptr && IsOnItemLabel(item, position)) {
    tree_->setFocus();
    tree_->setCurrentItem(item);
    popup = 1;  // "编辑"
  }
  UpdateMoveItems();
  PopUpContextMenu(popup, tree_->viewport()->mapToGlobal(position));
}

}  // namespace quillet
