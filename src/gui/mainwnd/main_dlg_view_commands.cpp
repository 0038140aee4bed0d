// Commands that change what the window shows or how it behaves without touching the
// database.

#include <QAction>

#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "settings/settings.h"

namespace quillet {

void CMainDlg::RegisterViewCommands() {
  commands_[command::kHideAccounts] = [this] { OnHideAccounts(); };
  commands_[command::kShowAccounts] = [this] { OnShowAccounts(); };
  commands_[command::kShowWarnings] = [this] { OnShowWarnings(); };
}

// Warnings about refused requests to protected controls: the flag flips, the "显示"
// item names what choosing it would do, and the setting follows.
void CMainDlg::OnShowWarnings() {
  warningsOn_ = !warningsOn_;
  if (QAction* item = BarPopupAction(3, command::kShowWarnings)) item->setText(res_.String(warningsOn_ ? 10057 : 10056));
  CSettings().SetShowWarn(warningsOn_ ? 1 : 0);
}

}  // namespace quillet
