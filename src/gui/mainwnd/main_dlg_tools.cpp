// The tools of the "常规" menu that work on files and texts, with or without an
// open database: the file encryption tool (modeless, one at most) and the MD5 tool.

#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "tools/dlg_file_crypt.h"
#include "tools/dlg_md5.h"

namespace quillet {

void CMainDlg::RegisterToolCommands() {
  commands_[command::kFileTool] = [this] { OnFileTool(); };
  commands_[command::kMd5] = [this] { OnMd5(); };
}

void CMainDlg::OnFileTool() {
  if (fileTool_ == nullptr) fileTool_ = new CDlgFileCrypt(res_, ui_, this);
  fileTool_->show();
  fileTool_->raise();
  fileTool_->activateWindow();
}

CDlgFileCrypt* CMainDlg::FileTool() const { return fileTool_.data(); }

void CMainDlg::reject() {
  if (fileTool_ == nullptr || fileTool_->MayEnd()) QDialog::reject();
}

void CMainDlg::OnMd5() {
  CDlgMd5 dialog(res_, ui_, this);
  dialog.exec();
}

}  // namespace quillet
