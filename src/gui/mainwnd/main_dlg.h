#pragma once
// The main window (dialog 102): the tree of categories and accounts, the detail
// panel with the selected account's four fields, the two web panels and the menus.
// It holds the application's state, and every other window reaches it through
// g_pMainDlg.
//
// The code is split by concern:
//   main_dlg.cpp                start-up in its fixed order, teardown, command dispatch
//   main_dlg_layout.cpp         controls of the template, measures, the resize rule
//   main_dlg_tree.cpp           FillTree, the selection and expansion rules, tree menu
//   main_dlg_panel.cpp          the detail panel: show/hide, copy, mask, URL
//   main_dlg_menus.cpp          menu bar and context menus, enabling rules
//   main_dlg_view_commands.cpp  view and safety commands, the main context menu, timers
//   main_dlg_language.cpp       interface languages
//   main_dlg_web.cpp            the two web panels
//   main_dlg_files.cpp          the database's lifecycle: new, open, close, change
//                               password, saving, the file dialogs, dropped files
//   main_dlg_exchange.cpp       export and import
//   tree_items.h                what a tree item stands for

#include <QDialog>
#include <QPoint>

#include <functional>
#include <unordered_map>

#include "database/password_database.h"
#include "resource_set.h"

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillet {

class CEditPw;
class HtmlView;
class UiServices;

class CMainDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 102;

  // Controls of dialog 102.
  enum ControlId : int {
    kTree = 1015,
    kAccountLabel = 1074,
    kAccountEdit = 1016,
    kAccountCopy = 1017,
    kAccountHide = 1018,
    kPasswordLabel = 1075,
    kPasswordEdit = 1019,
    kPasswordCopy = 1020,
    kPasswordHide = 1021,
    kUrlButton = 1028,
    kUrlEdit = 1025,
    kUrlCopy = 1026,
    kUrlHide = 1027,
    kRemarkButton = 1073,
    kRemarkEdit = 1022,
    kRemarkCopy = 1023,
    kRemarkHide = 1024,
    kTopPanel = 1097,
    kHelpPanel = 1099,
  };

  // Positions on the menu bar that follow the database's state.
  static constexpr int kBarEdit = 2;
  static constexpr int kBarClose = 7;
  static constexpr int kBarUp = 8;
  static constexpr int kBarDown = 9;

  // Timers of the window; each fires once.
  static constexpr int kOpenAtStartTimer = 2;  // 200 ms after start-up, "OpenPwFile"

  // Filters of the file dialog.
  static inline const QString kDatabaseFilter = QStringLiteral("Password Files (*.psw)|*.psw|All Files (*.*)|*.*|");
  static inline const QString kAllFilesFilter = QStringLiteral("All Files (*.*)|*.*|");

  // Item data roles: the record the item shows, and its two image indexes.
  static constexpr int kRecordRole = Qt::UserRole;
  static constexpr int kNormalImageRole = Qt::UserRole + 1;
  static constexpr int kSelectedImageRole = Qt::UserRole + 2;

  // Builds the window and runs its start-up. The resource set and the services must
  // outlive the window.
  CMainDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent = nullptr);
  ~CMainDlg() override;

  const ResourceSet& Resources() const { return res_; }
  UiServices& Ui() { return ui_; }
  PswDatabase& Database() { return db_; }
  bool IsDatabaseOpen() const { return db_.IsOpen(); }

  // Runs the handler of a command number. Numbers without a handler do nothing.
  void OnCommand(int command);

  // ---- Tree and detail panel ----
  // Rebuilds the tree from the lists; nothing is expanded or selected, and the copy
  // mark is gone with the items it pointed at.
  void FillTree();
  // Empties the four detail edits.
  void OnHideAccounts();
  // Fills the four detail edits from the selected account; nothing without one.
  void OnShowAccounts();
  // Enables the bar's "上移" and "下移" when the selection has a previous or next sibling.
  void UpdateMoveItems();
  // The item the window takes as selected, or null.
  QTreeWidgetItem* Selection() const { return selection_; }

  // ---- View and safety ----
  bool WarningsOn() const { return warningsOn_; }
  bool IsTopmost() const { return topmost_; }
  // Runs the handler of a timer (kOpenAtStartTimer); the timer has stopped.
  void OnTimer(int id);

  // ---- Languages ----
  // Stores the language for the next start, starts a new instance and ends this one.
  void SwitchLanguage(int language);
  // The base URL of the active resource set's pages.
  QString GetResourceUrl() const;

  // ---- Files ----
  // Writes the lists to the open database's file; false, after its message, when
  // that fails or no database is open. The lists stay as they are either way.
  bool SaveDatabase();
  // Shows the message of a database operation (a database_message ID) in a message
  // box; true for 0, which shows nothing. For the commands that change the lists,
  // which save as they change.
  bool ShowDatabaseMessage(int message);
  // Opens `path` (bytes of the file system's own encoding) with `keyText` in place of
  // whatever is open, and shows it; false, after the message, leaves no database open.
  bool LoadDatabase(std::string path, SecureString keyText);

  // The file dialog, titled "选择文件或输入文件名", starting in the remembered folder
  // (or, without `inRememberedFolder`, in the executable's folder) and proposing the
  // default file name. On OK the default file name becomes the chosen file's name,
  // and with both flags set the remembered folder becomes its folder. Empty when
  // cancelled; nothing changes then.
  QString SelectFile(bool inRememberedFolder, bool updateFolder, bool databaseFilter);
  // The same dialog with the caller's file name and filter; the default file name
  // stays as it is.
  QString SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName = {},
                               const QString& filter = kAllFilesFilter);

  void OnFileNew();
  void OnFileOpen();
  void OnFileClose();
  void OnChangePassword();
  // The first tick of the open-at-start timer: asks for the password of the file
  // named by "PwFile" and opens it; nothing when "PwFile" is empty.
  void OnOpenAtStart();
  // A file dropped on the window: kept as the pending path, then opened through the
  // open command, which takes it instead of asking for a file.
  void OnDropFiles(const QString& path);
  // A file named on the command line: opened as a dropped file once the window runs,
  // in place of the start-up database.
  void OpenFromCommandLine(const QString& path);

  // ---- Exchange ----
  // Export (32803): the dialog, the scope checks, the file, the result message.
  void OnExport();
  // Import (32801): the dialog, the merge saved once, the tree rebuilt with the last
  // added account selected, the counts.
  void OnImport();

  // The open database's path (empty while none is open), the folder the file dialog
  // starts in, the name it proposes, and the path a drop left for the open command.
  QString CurrentFilePath() const;
  const QString& RememberedFolder() const { return rememberedFolder_; }
  const QString& DefaultFileName() const { return defaultFileName_; }
  const QString& PendingFilePath() const { return pendingFilePath_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Start-up and teardown (main_dlg.cpp).
  void OnInitDialog();
  void DestroyWindow();
  void RegisterCommands();

  // Layout (main_dlg_layout.cpp).
  void CreateControls();
  void MeasureLayout();
  void OnSize(int cx, int cy);

  // Tree (main_dlg_tree.cpp).
  void SetUpTree();
  void OnTreeSelectionChanged(QTreeWidgetItem* item);
  void OnTreeExpandedOrCollapsed(QTreeWidgetItem* item);
  void OnTreeContextMenu(const QPoint& position);
  void SetItemImages(QTreeWidgetItem* item, int normal, int selected) const;
  void CollapseItem(QTreeWidgetItem* item);
  void ExpandItem(QTreeWidgetItem* item);
  bool IsOnItemLabel(QTreeWidgetItem* item, const QPoint& position) const;

  // Detail panel (main_dlg_panel.cpp).
  void ConnectPanel();
  void FillPanel(const AccountRecord& account);
  bool PanelHasText() const;
  void OnToggleMask(CEditPw* edit);
  void OnOpenUrl();

  // Menus (main_dlg_menus.cpp).
  void CreateMenuBar();
  QMenu* CreatePopup(const MenuItem& popup, QWidget* parent);
  void ApplyEnablingRules(QMenu* menu);
  void RemoveHiddenCommands();
  void GreyBarItem(int position, bool grey);
  void GreyActiveLanguage();
  QAction* BarAction(int position) const;
  QAction* BarPopupAction(int popup, int command) const;
  void PopUpContextMenu(int index, const QPoint& globalPosition);

  // View and safety commands (main_dlg_view_commands.cpp).
  void RegisterViewCommands();
  void ConnectMainContextMenu();
  void OnTopmost();
  void OnShowWarnings();
  void OnFileName();
  void OnWipeClipboard();
  void OnClientContextMenu(const QPoint& position);
  void StartTimer(int id, int milliseconds);
  void KillTimer(int id);

  // Files (main_dlg_files.cpp).
  void RegisterFileCommands();
  // The window's two states: the tree with bar items 2 and 7 enabled while a
  // database is open; the help panel in the tree's place and 2, 7, 8, 9 grey while
  // none is.
  void ShowOpenState(bool open);
  // Deletes every tree item and forgets the selection and the copy mark, which
  // point at items.
  void EmptyTree();

  // Languages (main_dlg_language.cpp).
  void RegisterLanguageCommands();

  // Export and import (main_dlg_exchange.cpp).
  void RegisterExchangeCommands();
  // Selects `item` as a click would, its category expanded.
  void SelectTreeItem(QTreeWidgetItem* item);

  // Web panels (main_dlg_web.cpp).
  void ShowDefaultPage();
  void ShowHelpPage();
  void OnPanelLink(const QUrl& url);

  const ResourceSet& res_;
  UiServices& ui_;
  std::unordered_map<int, std::function<void()>> commands_;

  // The open database (its path and key text included).
  PswDatabase db_;

  // Files.
  QString title_;              // the normal window title
  QString rememberedFolder_;   // where file dialogs start
  QString defaultFileName_;    // the name the file dialog proposes
  QString pendingFilePath_;    // a dropped file, for the next open

  // Tree.
  QTreeWidgetItem* selection_ = nullptr;
  QTreeWidgetItem* copyMark_ = nullptr;
  bool ownTreeChange_ = false;  // set while the window itself expands or collapses

  // View flags.
  bool topmost_ = false;
  bool warningsOn_ = false;
  std::unordered_map<int, QTimer*> timers_;

  // Layout, measured once at start-up.
  bool layoutReady_ = false;
  float widthRatio_ = 0.0F;
  int bottomMargin_ = 0;
  int topPanelHeight_ = -1;  // taken at the first resize pass
  QPoint pendingShift_;      // set when the web panel grows the window

  // Controls.
  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  CEditPw* accountEdit_ = nullptr;
  CEditPw* passwordEdit_ = nullptr;
  CEditPw* urlEdit_ = nullptr;
  CEditPw* remarkEdit_ = nullptr;
  QList<QWidget*> panelControls_;  // the sixteen controls that follow the tree's edge
  HtmlView* topPanel_ = nullptr;
  HtmlView* helpPanel_ = nullptr;
};

// The main window while it exists.
extern CMainDlg* g_pMainDlg;

}  // namespace quillet
