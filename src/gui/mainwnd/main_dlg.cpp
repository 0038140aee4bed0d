// Start-up, teardown and command dispatch of the main window.

#include "mainwnd/main_dlg.h"

#include <QTreeWidget>

#include "html_view.h"
#include "mainwnd/commands.h"
#include "random/process_random.h"
#include "settings/module_path.h"
#include "settings/settings.h"

namespace quillet {

CMainDlg* g_pMainDlg = nullptr;

CMainDlg::CMainDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui) {
  g_pMainDlg = this;
  RegisterCommands();
  CreateControls();
  OnInitDialog();
}

CMainDlg::~CMainDlg() { DestroyWindow(); }

// The order matters: the settings are read before the flags are applied, the panel
// is placed before anything is laid over it, and the open-at-start timer is armed
// once the window is complete.
void CMainDlg::OnInitDialog() {
  // The controls exist (CreateControls); the detail edits are protected edits from
  // their creation on. A Linux desktop gives the window no system menu to add an
  // About item to.
  setWindowIcon(res_.AppIcon());

  process_random::SeedWithTime();

  // Each flag starts opposite to its setting; its toggle below puts it in place and
  // sets the menu text (and for the topmost flag the title) to match.
  topmost_ = CSettings().GetSetTop() == 0;
  warningsOn_ = CSettings().GetShowWarn() == 0;

  MeasureLayout();

  title_ = res_.String(10033);
  setWindowTitle(title_);
  defaultFileName_ = QStringLiteral("password.psw");

  OnTopmost();
  OnShowWarnings();

  rememberedFolder_ = QString::fromStdString(CModulePath::GetDirectory());
  pendingFilePath_.clear();

  SetUpTree();

  layoutReady_ = true;

  ShowOpenState(false);
  RemoveHiddenCommands();
  GreyActiveLanguage();

  ShowDefaultPage();
  helpPanel_->setGeometry(tree_->geometry());
  ShowHelpPage();

  if (CSettings().GetOpenPwFile() != 0) StartTimer(kOpenAtStartTimer, 200);

  db_.SetRecordHistory(CSettings().GetHisRecord() != 0);
}

void CMainDlg::DestroyWindow() {
  selection_ = nullptr;
  copyMark_ = nullptr;
  db_.Close();
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CMainDlg::RegisterCommands() {
  commands_[command::kExit] = [this] { reject(); };
  RegisterFileCommands();
  RegisterViewCommands();
  RegisterLanguageCommands();
  RegisterExchangeCommands();
}

void CMainDlg::OnCommand(int command) {
  const auto handler = commands_.find(command);
  if (handler != commands_.end()) handler->second();
}

}  // namespace quillet
