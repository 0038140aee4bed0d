#pragma once
// The menu bar (menu 130) and the context menus (menu 135). Every action carries its
// command number as data and as object name and runs it through the registry; each
// time a popup is about to open, the registry's enabling rules set its items. A
// popup's items show their commands' shortcuts.

#include <QObject>
#include <QPoint>

#include <map>

#include "resource_set.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace quillet {

class CommandRegistry;

class MainMenus : public QObject {
  Q_OBJECT
 public:
  // Positions on the menu bar.
  static constexpr int kBarGeneral = 0;  // "常规"
  static constexpr int kBarFile = 1;     // "文件"
  static constexpr int kBarEdit = 2;     // "编辑", grey while no database is open
  static constexpr int kBarView = 3;     // "显示"
  static constexpr int kBarClose = 7;    // "关闭", grey while no database is open
  static constexpr int kBarUp = 8;       // "上移", follows the selection
  static constexpr int kBarDown = 9;     // "下移", follows the selection

  // The popups of menu 135, in their order.
  static constexpr int kMainPopup = 0;  // "MAIN": the window's client area
  static constexpr int kEditPopup = 1;  // "编辑": a tree item
  static constexpr int kNewPopup = 2;   // "NEW": the tree's empty space

  // Makes the menu bar on `window`.
  MainMenus(const ResourceSet& resources, const CommandRegistry& commands, QWidget* window);

  QMenuBar* Bar() const { return bar_; }
  // The popup at `position` on the bar, or null.
  QMenu* BarPopup(int position) const;

  void GreyBarItem(int position, bool grey);
  // "更改密码增量(&I)" with the separator before it, and "设置算法DLL(&D)": the
  // commands stay reachable in code, the menu does not offer them.
  void RemoveHiddenCommands();
  // The item of the language in use is grey.
  void GreyActiveLanguage();
  // The text of `command`'s items, on the bar's "显示" popup now and on context
  // popups as they open: for items that name what choosing them would do.
  void SetCommandText(int command, const QString& text);
  // Pops up popup `index` of menu 135 at `globalPosition` and waits until it closes.
  void PopUpContextMenu(int index, const QPoint& globalPosition);

 private:
  QMenu* CreatePopup(const MenuItem& popup, QWidget* parent);
  // Gives an item of `command` in a popup its text and the command's first shortcut.
  void SetItemText(QAction* action, int command, const QString& text) const;
  void ApplyEnablingRules(QMenu* menu) const;
  QAction* BarAction(int position) const;
  QAction* BarPopupAction(int popup, int command) const;

  const ResourceSet& res_;
  const CommandRegistry& commands_;
  QWidget* window_;
  QMenuBar* bar_ = nullptr;
  std::map<int, QString> texts_;
};

}  // namespace quillet
