#pragma once
// The window's commands: each command number with its handler and, where the item
// follows the window's state, the rule that enables its menu item. A group of
// commands registers its own where its handlers live. A command may also have
// shortcuts: keys that run it as its menu item would, shown beside that item.

#include <QKeySequence>

#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillet {

class CommandRegistry {
 public:
  using Handler = std::function<void()>;
  using EnablingRule = std::function<bool()>;

  // Where a shortcut's key works: anywhere in the window, or only while the tree has
  // the focus (keys such as Enter, which text fields and buttons use themselves).
  enum class ShortcutScope { kWindow, kTree };
  struct Shortcut {
    QKeySequence keys;
    ShortcutScope scope = ShortcutScope::kWindow;
  };

  // Registers (or replaces) the handler of `command`; without a rule its menu items
  // keep the state they have.
  void Add(int command, Handler handler, EnablingRule enabled = {});

  // Runs the handler of `command`; false, doing nothing, for a number without one.
  bool Run(int command) const;
  // Runs the handler unless the command's rule disables it: what a shortcut does.
  bool RunIfEnabled(int command) const;
  // Whether the rule enables `command`'s items; nothing for a command without a rule.
  std::optional<bool> Enabled(int command) const;

  // Gives `command` one more shortcut. Its first one is shown in its menu items.
  void AddShortcut(int command, const QKeySequence& keys, ShortcutScope scope = ShortcutScope::kWindow);
  // Every command's shortcuts, by command number.
  const std::map<int, std::vector<Shortcut>>& Shortcuts() const { return shortcuts_; }
  // The shortcut a menu item of `command` shows, in the desktop's own notation; empty
  // for a command without one.
  QString ShortcutText(int command) const;

 private:
  struct Entry {
    Handler handler;
    EnablingRule enabled;
  };
  std::unordered_map<int, Entry> entries_;
  std::map<int, std::vector<Shortcut>> shortcuts_;
};

}  // namespace quillet
