/*
 * Keeps each command's handler and optional enabling rule in a hash map, and its shortcuts in an
 * ordered map. Run and Enabled look a command up by number, RunIfEnabled combines the two, and
 * ShortcutText reads the first shortcut added.
 */
#include "mainwnd/command_registry.h"

namespace quillet {

void CommandRegistry::Add(int command, Handler handler, EnablingRule enabled) {
  // A second Add for the same number replaces both the handler and the rule.
  entries_[command] = Entry{std::move(handler), std::move(enabled)};
}

bool CommandRegistry::Run(int command) const {
  const auto entry = entries_.find(command);
  if (entry == entries_.end() || !entry->second.handler) return false;
  // A copy: the handler may replace its own registration while it runs.
  const Handler handler = entry->second.handler;
  handler();
  return true;
}

bool CommandRegistry::RunIfEnabled(int command) const {
  // Only an explicit false blocks: a command without a rule runs.
  if (Enabled(command) == false) return false;
  return Run(command);
}

std::optional<bool> CommandRegistry::Enabled(int command) const {
  const auto entry = entries_.find(command);
  if (entry == entries_.end() || !entry->second.enabled) return std::nullopt;
  return entry->second.enabled();
}

void CommandRegistry::AddShortcut(int command, const QKeySequence& keys, ShortcutScope scope) {
  shortcuts_[command].push_back(Shortcut{keys, scope});
}

QString CommandRegistry::ShortcutText(int command) const {
  const auto found = shortcuts_.find(command);
  if (found == shortcuts_.end() || found->second.empty()) return {};
  // The first shortcut added is the one shown.
  return found->second.front().keys.toString(QKeySequence::NativeText);
}

}  // namespace quillet
