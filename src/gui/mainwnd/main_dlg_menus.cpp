// The menu bar (menu 130) and the tree's context menus (menu 135), and the rules that
// enable their items each time a popup is about to open. Every action carries its
// command number as data and as object name, and runs CMainDlg::OnCommand.

#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/language.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"

namespace quillet {
namespace {

// A child's index counts within its parent, a top-level item's within the tree. Index 0 means
// nothing sits above, so the item cannot move up; for example, the first category gives 0 and so
// false.
bool HasPreviousSibling(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  const int index = parent ? parent->indexOfChild(item) : item->treeWidget()->indexOfTopLevelItem(item);
  return index > 0;
}

// This uses the same index as HasPreviousSibling, compared with the sibling count. With three
// children, the item at index 2 gives 3 < 3, which is false, so the last item cannot move down.
bool HasNextSibling(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  const int count = parent ? parent->childCount() : item->treeWidget()->topLevelItemCount();
  const int index = parent ? parent->indexOfChild(item) : item->treeWidget()->indexOfTopLevelItem(item);
  return index + 1 < count;
}

}  // namespace

// Popup entries become QMenus through CreatePopup, and plain entries become actions directly on
// the bar. Turning off the native bar keeps these actions in this widget, where BarAction finds
// them by position.
void CMainDlg::CreateMenuBar() {
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QString::number(ResourceSet::kMenuBar));
  menuBar_->setNativeMenuBar(false);
  for (const MenuItem& entry : res_.Menu(ResourceSet::kMenuBar)) {
    if (entry.IsPopup()) {
      menuBar_->addMenu(CreatePopup(entry, menuBar_));
      continue;
    }
    QAction* action = menuBar_->addAction(entry.text);
    action->setObjectName(QString::number(entry.id));
    action->setData(entry.id);
    action->setEnabled(!entry.grayed);
    // An entry with id 0 gets no handler, so choosing it never reaches OnCommand.
    if (entry.id != 0) connect(action, &QAction::triggered, this, [this, id = entry.id] { OnCommand(id); });
  }
}

// The id stored as data is what BarPopupAction and ApplyEnablingRules match on. Because of the
// aboutToShow hook, the resource's grayed flag is only the starting state for any item that has an
// enabling rule.
QMenu* CMainDlg::CreatePopup(const MenuItem& popup, QWidget* parent) {
  auto* menu = new QMenu(popup.text, parent);
  for (const MenuItem& item : popup.children) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.text);
    action->setObjectName(QString::number(item.id));
    action->setData(item.id);
    action->setEnabled(!item.grayed);
    connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyEnablingRules(menu); });
  return menu;
}

// An out-of-range position gives null, so GreyBarItem then does nothing.
QAction* CMainDlg::BarAction(int position) const {
  const QList<QAction*> actions = menuBar_->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

// The action is found by its command id rather than its place, so separators inside the popup do
// not shift the match. The result is null when that bar position holds no popup.
QAction* CMainDlg::BarPopupAction(int popup, int command) const {
  QAction* bar = BarAction(popup);
  if (bar == nullptr || bar->menu() == nullptr) return nullptr;
  for (QAction* action : bar->menu()->actions()) {
    if (!action->isSeparator() && action->data().toInt() == command) return action;
  }
  return nullptr;
}

void CMainDlg::GreyBarItem(int position, bool grey) {
  if (QAction* action = BarAction(position)) action->setEnabled(!grey);
}

// "更改密码增量(&I)" with the separator before it, and "设置算法DLL(&D)": the commands
// stay reachable in code, the menu does not offer them.
void CMainDlg::RemoveHiddenCommands() {
  const QList<QAction*> actions = BarAction(0)->menu()->actions();
  QList<QAction*> removed;
  // Actions are collected here and deleted after the loop, because later passes still read the
  // copied list, including actions[i - 1].
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const int id = actions[i]->data().toInt();
    // The separator goes only when it directly precedes the increment item.
    if (id == command::kPasswordIncrement && i > 0 && actions[i - 1]->isSeparator()) removed << actions[i - 1];
    if (id == command::kPasswordIncrement || id == command::kCipherLibrary) removed << actions[i];
  }
  qDeleteAll(removed);  // an action that is deleted leaves its menu
}

void CMainDlg::GreyActiveLanguage() {
  // The bar's popup at position 3 is searched for the current language's command, which is
  // disabled so the active language cannot be chosen again.
  if (QAction* action = BarPopupAction(3, LanguageCommand(g_languageIndex))) action->setEnabled(false);
}

void CMainDlg::UpdateMoveItems() {
  // Each move item is greyed unless there is a selection with a sibling on that side. Selecting
  // the only account in a category greys both.
  GreyBarItem(kBarUp, !(selection_ != nullptr && HasPreviousSibling(selection_)));
  GreyBarItem(kBarDown, !(selection_ != nullptr && HasNextSibling(selection_)));
}

// Because this runs on every aboutToShow, each opening reflects the database, the selection and
// the copy mark as they are at that moment.
void CMainDlg::ApplyEnablingRules(QMenu* menu) {
  const bool open = IsDatabaseOpen();
  const bool selected = selection_ != nullptr;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    switch (action->data().toInt()) {
      case command::kFileClose:
      case command::kChangePassword:
      case command::kNewCategory:
      case command::kFileName:
      case command::kImport:
      case command::kExport:
        action->setEnabled(open);
        break;
      case command::kNewAccount:
      case command::kModify:
      case command::kDelete:
      case command::kCopy:
        action->setEnabled(selected);
        break;
      case command::kPaste:
        // Paste depends only on a copy mark, not on the selection.
        action->setEnabled(copyMark_ != nullptr);
        break;
      case command::kMoveUp:
        action->setEnabled(selected && HasPreviousSibling(selection_));
        break;
      case command::kMoveDown:
        action->setEnabled(selected && HasNextSibling(selection_));
        break;
      case command::kHideAccounts:
        action->setEnabled(PanelHasText());
        break;
      case command::kShowAccounts:
        // If the panel shows any text, only Hide can be enabled. If the panel is blank, only Show
        // can be, and then only for a selected account.
        action->setEnabled(selected && IsAccountItem(selection_) && !PanelHasText());
        break;
      default:
        break;  // no rule: the item keeps its state
    }
  }
}

// Menu 135 holds the context popups MAIN, 编辑, NEW and RICHEDIT, in this order.
// The topmost item ("MAIN") names what choosing it would do.
void CMainDlg::PopUpContextMenu(int index, const QPoint& globalPosition) {
  const std::vector<MenuItem> popups = res_.Menu(ResourceSet::kContextMenus);
  // An index outside the resource's popups shows nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= popups.size()) return;
  // A fresh popup is built on each call from the resource, so items that have rules get them
  // applied anew when it shows.
  QMenu* menu = CreatePopup(popups[static_cast<std::size_t>(index)], this);
  menu->setObjectName(QStringLiteral("135:%1").arg(index));
  for (QAction* action : menu->actions()) {
    if (action->data().toInt() == command::kTopmost) action->setText(res_.String(topmost_ ? 10029 : 10028));
  }
  // exec blocks until the menu closes, and a chosen action has already run OnCommand through its
  // connection, so deleting the menu afterwards loses nothing.
  menu->exec(globalPosition);
  delete menu;
}

}  // namespace quillet
