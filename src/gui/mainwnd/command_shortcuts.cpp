#include "mainwnd/command_shortcuts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"

namespace quillet {
namespace {

// A text field claims Ctrl+C for its selection. Without one it has nothing to copy,
// and the key goes on to the window: after a search has put the focus in a detail
// field, Ctrl+C copies the password as it does from the tree.
class CopyWithoutSelection final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
      auto* field = qobject_cast<QLineEdit*>(watched);
      if (field != nullptr && !field->hasSelectedText()) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void AddCommandShortcuts(CommandRegistry& commands) {
  using Scope = CommandRegistry::ShortcutScope;
  struct Binding {
    int command;
    QKeyCombination keys;
    Scope scope = Scope::kWindow;
  };
  // In a text field the field's own meaning of a key (Ctrl+C copies its selection)
  // comes first: the field claims the key before the window's shortcut sees it.
  const Binding table[] = {
      {command::kCopyPassword, Qt::CTRL | Qt::Key_C},
      {command::kCopyAccount, Qt::CTRL | Qt::Key_B},
      {command::kCopyUrl, Qt::CTRL | Qt::Key_U},
      {command::kOpenUrl, Qt::CTRL | Qt::SHIFT | Qt::Key_U},
      {command::kCopyOtp, Qt::CTRL | Qt::Key_T},
      {command::kUndo, Qt::CTRL | Qt::Key_Z},
      {command::kRedo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
      {command::kModify, Qt::CTRL | Qt::Key_E},
      {command::kModify, QKeyCombination(Qt::Key_F2)},
      {command::kModify, QKeyCombination(Qt::Key_Return), Scope::kTree},
      {command::kModify, Qt::KeypadModifier | Qt::Key_Enter, Scope::kTree},
      {command::kNewAccount, Qt::CTRL | Qt::Key_N},
      {command::kNewCategory, Qt::CTRL | Qt::SHIFT | Qt::Key_N},
      {command::kDelete, QKeyCombination(Qt::Key_Delete), Scope::kTree},
      {command::kMoveUp, Qt::CTRL | Qt::Key_Up},
      {command::kMoveDown, Qt::CTRL | Qt::Key_Down},
      {command::kFind, Qt::CTRL | Qt::Key_F},
      {command::kFindNext, QKeyCombination(Qt::Key_F3)},
      {command::kFindPrevious, Qt::SHIFT | Qt::Key_F3},
      {command::kFileOpen, Qt::CTRL | Qt::Key_O},
      {command::kFileClose, Qt::CTRL | Qt::Key_W},
      {command::kLock, Qt::CTRL | Qt::Key_L},
      {command::kExit, Qt::CTRL | Qt::Key_Q},
  };
  for (const Binding& binding : table) commands.AddShortcut(binding.command, QKeySequence(binding.keys), binding.scope);
}

void BindCommandShortcuts(const CommandRegistry& commands, QWidget* window, QWidget* tree) {
  auto* copyFilter = new CopyWithoutSelection(window);
  for (QLineEdit* field : window->findChildren<QLineEdit*>()) field->installEventFilter(copyFilter);
  for (const auto& [command, shortcuts] : commands.Shortcuts()) {
    for (const CommandRegistry::Shortcut& shortcut : shortcuts) {
      const bool inTree = shortcut.scope == CommandRegistry::ShortcutScope::kTree;
      auto* key = new QShortcut(shortcut.keys, inTree ? tree : window);
      key->setContext(inTree ? Qt::WidgetShortcut : Qt::WindowShortcut);
      QObject::connect(key, &QShortcut::activated, window,
                       [&commands, command = command] { commands.RunIfEnabled(command); });
    }
  }
}

}  // namespace quillet
