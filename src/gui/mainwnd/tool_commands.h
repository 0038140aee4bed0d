#pragma once
// The tools of the "常规" menu that work on files and texts, with or without an
// open database: the file encryption tool (modeless, one at most) and the MD5 tool.

#include <QPointer>

#include "mainwnd/window_context.h"

namespace quillet {

class CDlgFileCrypt;
class CommandRegistry;
class FileChooser;

class ToolCommands {
 public:
  ToolCommands(const WindowContext& context, FileChooser& chooser) : context_(context), chooser_(chooser) {}

  void Register(CommandRegistry& commands);

  // The file encryption tool: created by the first command, shown again by the
  // next ones with its fields as they were; gone once it is closed.
  void OnFileTool();
  CDlgFileCrypt* FileTool() const;
  // Whether the window may end: no file job runs, or the user agreed to stop it
  // (asked as the program ends).
  bool MayEnd();
  // The MD5 tool, run modally.
  void OnMd5();

 private:
  WindowContext context_;
  FileChooser& chooser_;
  QPointer<CDlgFileCrypt> fileTool_;
};

}  // namespace quillet
