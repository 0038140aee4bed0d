// Start-up, teardown and command dispatch of the main window.

#include "mainwnd/main_dlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/file_chooser.h"
#include "app/file_paths.h"
#include "app/window_place.h"
#include "dialogs/dialog_template.h"
#include "html_view.h"
#include "mainwnd/browser_commands.h"
#include "mainwnd/command_shortcuts.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/edit_commands.h"
#include "mainwnd/exchange_commands.h"
#include "mainwnd/undo_commands.h"
#include "mainwnd/file_commands.h"
#include "mainwnd/file_follower.h"
#include "mainwnd/lock_commands.h"
#include "mainwnd/main_menus.h"
#include "mainwnd/main_window_accessible.h"
#include "mainwnd/option_commands.h"
#include "mainwnd/password_commands.h"
#include "mainwnd/search_commands.h"
#include "mainwnd/tool_commands.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/view_commands.h"
#include "mainwnd/web_panels.h"
#include "mainwnd/window_layout.h"
#include "settings/settings.h"

namespace quillet {

CMainDlg::CMainDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent)
    : QDialog(parent), context_{resources, ui, *this} {
  InstallMainWindowAccessible();
  CreateControls();
  OnInitDialog();
}

// The parts that are Qt children go first, while the database and the file chooser
// they may still use exist; the database closes with its owner.
CMainDlg::~CMainDlg() {
  tree_->Empty();
  const QList<QObject*> children = this->children();
  for (const QPointer<QObject>& part : QList<QPointer<QObject>>(children.begin(), children.end())) delete part.data();
}

// The controls of dialog 102 and the parts that own them. A window with minimize
// and maximize boxes; it may grow beyond its template size (maximize, or the user's
// border), never shrink below it.
void CMainDlg::CreateControls() {
  const DialogTemplate tpl(context_.res, kId);
  tpl.ApplyTo(this);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  new WindowPlace(this, "MainWnd", true);

  AddCommandShortcuts(commands_);  // before the menus, whose items show them
  document_ = std::make_unique<DatabaseDocument>(context_);
  chooser_ = std::make_unique<FileChooser>(context_.res, context_.ui, this);
  menus_ = new MainMenus(context_.res, commands_, this);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  // Wide enough for every item of the menu bar: Qt does not wrap a bar that is too
  // narrow onto a second line, it hides the items that do not fit.
  client_->setMinimumSize(tpl.ClientSize().expandedTo(QSize(menus_->Bar()->sizeHint().width(), 0)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menus_->Bar());
  layout->addWidget(client_);

  auto* treeWidget = tpl.Place(new QTreeWidget(client_), kTree, 6, 0, 121, 109);
  treeWidget->hide();
  panel_ = new DetailPanel(context_, tpl, client_);
  auto* topPanel = tpl.Place(new HtmlView(client_), kTopPanel, 134, 0, 174, 38);
  auto* helpPanel = tpl.Place(new HtmlView(client_), kHelpPanel, 31, 100, 50, 12);
  layout_ = new WindowLayout(client_, treeWidget, helpPanel, panel_, topPanel);
  // The panel's rows below the remark reach lower than the template's client area:
  // the window is at least tall enough for them, and the tree grows with it.
  const int panelBottom = panel_->geometry().bottom() + 1 + tpl.Units().Y(7);
  client_->setMinimumHeight(std::max(client_->minimumHeight(), panelBottom));
  web_ = new WebPanels(context_, topPanel, helpPanel, *layout_);

  tree_ = new TreeController(context_.res, treeWidget, treeWidget);
  connect(tree_, &TreeController::AccountChosen, panel_, &DetailPanel::ShowAccount);
  connect(tree_, &TreeController::PanelCleared, panel_, &DetailPanel::Clear);
  connect(tree_, &TreeController::MoveItemsChanged, menus_, [this] {
    menus_->GreyBarItem(MainMenus::kBarUp, !tree_->HasPreviousSibling());
    menus_->GreyBarItem(MainMenus::kBarDown, !tree_->HasNextSibling());
  });
  connect(tree_, &TreeController::ContextMenuRequested, menus_, &MainMenus::PopUpContextMenu);

  search_ = std::make_unique<SearchCommands>(context_, *document_, *tree_, *panel_, client_, topPanel, *layout_);
  view_ = new ViewCommands(context_, *document_, *tree_, *panel_, *menus_, client_);
  locks_ = new LockCommands(context_, *menus_, *view_, [this] { files_->Lock(); });
  files_ = new FileCommands(context_, *document_, *tree_, *panel_, *chooser_, *menus_, *search_, locks_->Clearer(),
                            helpPanel);
  files_->SetLockedView([this](const QString& path) {
    view_->ShowLocked(path);
    web_->ShowLockedHelp(path);
  });
  follower_ = new FileFollower(context_, *document_, *tree_, *panel_, *files_, *view_);
  editing_ = std::make_unique<EditCommands>(context_, *document_, *tree_, *panel_);
  undo_ = std::make_unique<UndoCommands>(context_, *document_, *tree_, *panel_);
  exchange_ = std::make_unique<ExchangeCommands>(context_, *document_, *tree_, *chooser_);
  passwords_ = new PasswordCommands(context_, *document_);
  options_ = std::make_unique<OptionCommands>(context_, *document_, *chooser_);
  tools_ = std::make_unique<ToolCommands>(context_, *chooser_);
  browser_ = new BrowserCommands(context_, *document_, *tree_, *menus_, [this] { files_->Lock(); });
  browser_->Follow(*follower_);

  commands_.Add(command::kExit, [this] { reject(); });
  files_->Register(commands_);
  view_->Register(commands_);
  search_->Register(commands_);
  options_->Register(commands_);
  web_->Register(commands_);
  editing_->Register(commands_);
  undo_->Register(commands_);
  tools_->Register(commands_);
  passwords_->Register(commands_);
  exchange_->Register(commands_);
  locks_->Register(commands_);
  browser_->Register(commands_);
  panel_->Register(commands_);
  BindCommandShortcuts(commands_, this, treeWidget);
}

// The order matters: the settings are read before the flags are applied, the panel
// is placed before anything is laid over it, and the open-at-start timer is armed
// once the window is complete.
void CMainDlg::OnInitDialog() {
  // The detail edits are protected edits from their creation on. A Linux desktop
  // gives the window no system menu to add an About item to.
  setWindowIcon(context_.res.AppIcon());

  view_->Start();
  locks_->Start();
  browser_->Start();
  layout_->Start();

  files_->ShowOpenState(false);
  menus_->RemoveHiddenCommands();
  menus_->GreyActiveLanguage();

  options_->LoadCipherLibrary();

  web_->Start();

  files_->StartOpenAtStartTimer();

  document_->Database().SetRecordHistory(CSettings().GetHisRecord() != 0);
}

void CMainDlg::OnCommand(int command) { commands_.Run(command); }

void CMainDlg::OpenFromCommandLine(const QString& path) { files_->OpenFromCommandLine(path); }

void CMainDlg::reject() {
  if (tools_->MayEnd()) QDialog::reject();
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainDlg::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  files_->OnDropFiles(path);
}

}  // namespace quillet
