#include "mainwnd/command_registry.h"

namespace quillet {

void CommandRegistry::Add(int command, Handler handler, EnablingRule enabled) {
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

std::optional<bool> CommandRegistry::Enabled(int command) const {
  const auto entry = entries_.find(command);
  if (entry == entries_.end() || !entry->second.enabled) return std::nullopt;
  return entry->second.enabled();
}

}  // namespace quillet
