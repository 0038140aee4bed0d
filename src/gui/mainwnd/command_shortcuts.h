#pragma once
// The window's keyboard shortcuts: the table that gives commands their keys, and the
// binding of every key a command has to the window, so that pressing it runs the
// command as its menu item would (only while the command's rule enables it).

class QWidget;

namespace quillet {

class CommandRegistry;

// Gives the window's commands their shortcuts.
void AddCommandShortcuts(CommandRegistry& commands);

// Makes the shortcuts of `commands` work in `window`; those of the tree's scope only
// while `tree` has the focus. The window's text fields (made by now) leave Ctrl+C to
// the window while nothing in them is selected. The registry must outlive the window.
void BindCommandShortcuts(const CommandRegistry& commands, QWidget* window, QWidget* tree);

}  // namespace quillet
