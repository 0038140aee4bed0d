#pragma once
// Export (32803) and import (32801): the two dialogs, the scope rules, and the
// messages; the formats and the merge are the core's.

#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class DatabaseDocument;
class FileChooser;
class TreeController;

class ExchangeCommands {
 public:
  ExchangeCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                   FileChooser& chooser);

  void Register(CommandRegistry& commands);

  // Export: the dialog, the scope checks, the file, the result message.
  void OnExport();
  // Import: the dialog, the merge saved once, the tree rebuilt with the last added
  // account selected, the counts.
  void OnImport();

 private:
  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  FileChooser& chooser_;
};

}  // namespace quillet
