/*
 * Registers the file encryption and MD5 commands, both parented to the window and sharing one file
 * chooser. The file tool is made once and shown again by later commands; its QPointer turns null
 * once it is destroyed, which MayEnd takes as nothing to stop. The MD5 dialog lives for one modal
 * run.
 */
#include "mainwnd/tool_commands.h"

#include "app/window_place.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "tools/dlg_file_crypt.h"
#include "tools/dlg_md5.h"

namespace quillet {

void ToolCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kFileTool, [this] { OnFileTool(); });
  commands.Add(command::kMd5, [this] { OnMd5(); });
}

void ToolCommands::OnFileTool() {
  if (fileTool_ == nullptr) {
    fileTool_ = new CDlgFileCrypt(context_.res, context_.ui, &chooser_, &context_.window);
    new WindowPlace(fileTool_, "FileTool", false);
  }
  fileTool_->show();
  fileTool_->raise();
  fileTool_->activateWindow();
}

CDlgFileCrypt* ToolCommands::FileTool() const { return fileTool_.data(); }

bool ToolCommands::MayEnd() { return fileTool_ == nullptr || fileTool_->MayEnd(true); }

void ToolCommands::OnMd5() {
  CDlgMd5 dialog(context_.res, context_.ui, &chooser_, &context_.window);
  new WindowPlace(&dialog, "Md5Tool", false);
  dialog.exec();
}

}  // namespace quillet
