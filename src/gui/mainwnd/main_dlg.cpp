// Start-up, teardown and command dispatch of the main window.

#include "mainwnd/main_dlg.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "html_view.h"
#include "mainwnd/edit_commands.h"
#include "mainwnd/commands.h"
#include "settings/settings.h"
#include "user_folders.h"
#include "web/vendor_site.h"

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

  // Each flag starts opposite to its setting; its toggle below puts it in place and
  // sets the menu text (and for the topmost flag the title) to match.
  topmost_ = CSettings().GetSetTop() == 0;
  warningsOn_ = CSettings().GetShowWarn() == 0;

  MeasureLayout();

  // The product and version, then the vendor's web address when a site is set.
  title_ = res_.String(10033);
  if (const std::optional<QUrl> site = vendor::Site()) title_ += QStringLiteral("    ") + site->authority();
  setWindowTitle(title_);
  defaultFileName_ = QStringLiteral("password.psw");

  OnTopmost();
  OnShowWarnings();

  // The folder of the last run's file dialogs, while it is there.
  const QString lastFolder = QFile::decodeName(QByteArray::fromStdString(CSettings().GetLastFolder()));
  rememberedFolder_ = !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : UserDocumentsFolder();
  pendingFilePath_.clear();

  SetUpTree();

  layoutReady_ = true;

  ShowOpenState(false);
  RemoveHiddenCommands();
  GreyActiveLanguage();

  LoadCipherLibrary();

  ShowDefaultPage();
  helpPanel_->setGeometry(tree_->geometry());
  ShowHelpPage();

  if (CSettings().GetOpenPwFile() != 0) StartTimer(kOpenAtStartTimer, 200);

  CreateSearchBar();

  db_.SetRecordHistory(CSettings().GetHisRecord() != 0);
}

void CMainDlg::DestroyWindow() {
  selection_ = nullptr;
  copyMark_ = nullptr;
  db_.Close();
  cipherLibrary_.Free();
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CMainDlg::RegisterCommands() {
  commands_[command::kExit] = [this] { reject(); };
  RegisterFileCommands();
  RegisterViewCommands();
  RegisterLanguageCommands();
  RegisterSearchCommands();
  RegisterOptionCommands();
  RegisterWebCommands();
  RegisterEditCommands();
  RegisterToolCommands();
  RegisterPasswordCommands();
  RegisterExchangeCommands();
}

void CMainDlg::OnCommand(int command) {
  const auto handler = commands_.find(command);
  if (handler != commands_.end()) handler->second();
}

}  // namespace quillet
