#include "mainwnd/main_menus.h"

#include <QMenu>
#include <QMenuBar>

#include "app/language.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"

namespace quillet {

MainMenus::MainMenus(const ResourceSet& resources, const CommandRegistry& commands, QWidget* window)
    : QObject(window), res_(resources), commands_(commands), window_(window) {
  bar_ = new QMenuBar(window);
  bar_->setObjectName(QString::number(ResourceSet::kMenuBar));
  bar_->setNativeMenuBar(false);
  for (const MenuItem& entry : res_.Menu(ResourceSet::kMenuBar)) {
    if (entry.IsPopup()) {
      bar_->addMenu(CreatePopup(entry, bar_));
      continue;
    }
    QAction* action = bar_->addAction(entry.text);
    action->setObjectName(QString::number(entry.id));
    action->setData(entry.id);
    action->setEnabled(!entry.grayed);
    if (entry.id != 0) connect(action, &QAction::triggered, this, [this, id = entry.id] { commands_.Run(id); });
  }
}

QMenu* MainMenus::CreatePopup(const MenuItem& popup, QWidget* parent) {
  auto* menu = new QMenu(popup.text, parent);
  for (const MenuItem& item : popup.children) {
    if (item.separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString());
    SetItemText(action, item.id, item.text);
    action->setObjectName(QString::number(item.id));
    action->setData(item.id);
    action->setEnabled(!item.grayed);
    connect(action, &QAction::triggered, this, [this, id = item.id] { commands_.Run(id); });
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyEnablingRules(menu); });
  return menu;
}

// The item's key is the action's shortcut, not a part of its text: the popup shows
// it in its column of keys, and screen readers hear it as the item's key binding
// apart from its name. The window's own shortcuts run the commands under their
// enabling rules; the action's takes a context that leaves the keys to them (it
// matches only while the menu bar itself has the focus).
void MainMenus::SetItemText(QAction* action, int command, const QString& text) const {
  action->setText(text);
  const auto shortcuts = commands_.Shortcuts().find(command);
  if (shortcuts == commands_.Shortcuts().end() || shortcuts->second.empty()) return;
  action->setShortcut(shortcuts->second.front().keys);
  action->setShortcutContext(Qt::WidgetShortcut);
  action->setShortcutVisibleInContextMenu(true);
}

// Items whose command has no rule keep their state.
void MainMenus::ApplyEnablingRules(QMenu* menu) const {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    if (const std::optional<bool> enabled = commands_.Enabled(action->data().toInt())) action->setEnabled(*enabled);
  }
}

QAction* MainMenus::BarAction(int position) const {
  const QList<QAction*> actions = bar_->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

QMenu* MainMenus::BarPopup(int position) const {
  QAction* bar = BarAction(position);
  return bar != nullptr ? bar->menu() : nullptr;
}

QAction* MainMenus::BarPopupAction(int popup, int command) const {
  QAction* bar = BarAction(popup);
  if (bar == nullptr || bar->menu() == nullptr) return nullptr;
  for (QAction* action : bar->menu()->actions()) {
    if (!action->isSeparator() && action->data().toInt() == command) return action;
  }
  return nullptr;
}

void MainMenus::GreyBarItem(int position, bool grey) {
  if (QAction* action = BarAction(position)) action->setEnabled(!grey);
}

void MainMenus::RemoveHiddenCommands() {
  const QList<QAction*> actions = BarAction(kBarGeneral)->menu()->actions();
  QList<QAction*> removed;
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const int id = actions[i]->data().toInt();
    if (id == command::kPasswordIncrement && i > 0 && actions[i - 1]->isSeparator()) removed << actions[i - 1];
    if (id == command::kPasswordIncrement || id == command::kCipherLibrary) removed << actions[i];
  }
  qDeleteAll(removed);  // an action that is deleted leaves its menu
}

void MainMenus::GreyActiveLanguage() {
  if (QAction* action = BarPopupAction(kBarView, LanguageCommand(g_languageIndex))) action->setEnabled(false);
}

void MainMenus::SetCommandText(int command, const QString& text) {
  texts_[command] = text;
  if (QAction* item = BarPopupAction(kBarView, command)) SetItemText(item, command, text);
}

void MainMenus::PopUpContextMenu(int index, const QPoint& globalPosition) {
  const std::vector<MenuItem> popups = res_.Menu(ResourceSet::kContextMenus);
  if (index < 0 || static_cast<std::size_t>(index) >= popups.size()) return;
  QMenu* menu = CreatePopup(popups[static_cast<std::size_t>(index)], window_);
  menu->setObjectName(QStringLiteral("135:%1").arg(index));
  for (QAction* action : menu->actions()) {
    const auto text = texts_.find(action->data().toInt());
    if (text != texts_.end()) SetItemText(action, text->first, text->second);
  }
  menu->exec(globalPosition);
  delete menu;
}

}  // namespace quillet
