#pragma once
// The window's commands: each command number with its handler and, where the item
// follows the window's state, the rule that enables its menu item. A group of
// commands registers its own where its handlers live.

#include <functional>
#include <optional>
#include <unordered_map>

namespace quillet {

class CommandRegistry {
 public:
  using Handler = std::function<void()>;
  using EnablingRule = std::function<bool()>;

  // Registers (or replaces) the handler of `command`; without a rule its menu items
  // keep the state they have.
  void Add(int command, Handler handler, EnablingRule enabled = {});

  // Runs the handler of `command`; false, doing nothing, for a number without one.
  bool Run(int command) const;
  // Whether the rule enables `command`'s items; nothing for a command without a rule.
  std::optional<bool> Enabled(int command) const;

 private:
  struct Entry {
    Handler handler;
    EnablingRule enabled;
  };
  std::unordered_map<int, Entry> entries_;
};

}  // namespace quillet
