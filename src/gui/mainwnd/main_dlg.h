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
//   main_dlg_tree_edits.cpp     the tree following one change: items added, removed,
//                               relabelled, rebuilt; the copy mark
//   edit_commands.cpp           adding, editing, deleting, moving, copying and pasting
//                               records (EditCommands)
//   main_dlg_panel.cpp          the detail panel: show/hide, copy, mask, URL
//   main_dlg_menus.cpp          menu bar and context menus, enabling rules
//   main_dlg_view_commands.cpp  view and safety commands, the main context menu, timers
//   main_dlg_language.cpp       interface languages
//   main_dlg_web.cpp            the two web panels, the vendor's pages, About
//   main_dlg_search.cpp         the search bar and the search
//   main_dlg_options.cpp        start-up options, the external cipher library
//   main_dlg_files.cpp          the database's lifecycle: new, open, close, change
//                               password, saving, the file dialogs, dropped files
//   main_dlg_tools.cpp          the file encryption tool and the MD5 tool
//   main_dlg_passwords.cpp      the password generator and the password increment
//   main_dlg_keyboard.cpp       the on-screen keyboard and the edit it types into
//   main_dlg_exchange.cpp       export and import
//   tree_items.h                what a tree item stands for

#include <QDialog>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "cipher_library.h"
#include "database/password_database.h"
#include "resource_set.h"

class QAction;
class QMenu;
class QMenuBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillet {

class CDlgSearch;
class CDlgFileCrypt;
class CDlgKeyboard;
class CEditPw;
class EditCommands;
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
  static constexpr int kPanelRetryTimer = 1;   // the second try of the vendor's panel page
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

  // ---- Tree edits: one change touches only the items concerned ----
  // Appends a category's item at the end of the root, with one item per account.
  QTreeWidgetItem* AddCategoryItem(const CategoryRecord& category);
  // The same items made apart from the tree, for a caller that inserts them.
  QTreeWidgetItem* MakeCategoryItem(const CategoryRecord& category) const;
  QTreeWidgetItem* MakeAccountItem(const AccountRecord& account) const;
  // Appends an account's item at the end of its category's item.
  QTreeWidgetItem* AddAccountItem(QTreeWidgetItem* categoryItem, const AccountRecord& account);
  // Makes `item` show `record` (a record that has moved to the item's place).
  void ShowRecordAt(QTreeWidgetItem* item, const CategoryRecord& record);
  void ShowRecordAt(QTreeWidgetItem* item, const AccountRecord& record);
  void RelabelItem(QTreeWidgetItem* item, const SecureString& name);
  // Deletes an item with its children. A selection among them is forgotten; a copy
  // mark among them stays set, and paste then finds its item gone.
  void RemoveItem(QTreeWidgetItem* item);
  // Replaces a category item's children with one item per account of `category`. A
  // selection among them falls back to the category item; a copy mark among them is
  // gone, as for RemoveItem.
  void RebuildAccountItems(QTreeWidgetItem* categoryItem, const CategoryRecord& category);
  // Selects `item`; the selection rule runs, also when it was selected already.
  void SelectItem(QTreeWidgetItem* item);
  // After the last item is gone: no selection, no copy mark, the move items grey.
  void ForgetSelection();

  // The copy mark: the item "复制" marked, or null. It is "gone" when its item was
  // deleted or rebuilt while the mark stayed set.
  QTreeWidgetItem* CopyMark() const { return copyMarkGone_ ? nullptr : copyMark_; }
  bool HasCopyMark() const { return copyMark_ != nullptr; }
  void SetCopyMark(QTreeWidgetItem* item);
  // Clears the mark when it is `item` (or, without an item, in any case).
  void ClearCopyMark(QTreeWidgetItem* item = nullptr);

  EditCommands& Editing() { return *editing_; }

  // ---- View and safety ----
  bool WarningsOn() const { return warningsOn_; }
  bool IsTopmost() const { return topmost_; }
  // Runs the handler of a timer (kPanelRetryTimer, kOpenAtStartTimer); the timer
  // has stopped.
  void OnTimer(int id);

  // ---- Web panels ----
  // This program's version number, compared with the vendor's newest.
  static constexpr int kVersion = 20000;
  // Paths of the vendor's pages in the string table: help, download, main, panel.
  static constexpr int kHelpPagePath = 10036;
  static constexpr int kDownloadPagePath = 10042;
  static constexpr int kMainPagePath = 10037;
  static constexpr int kPanelPagePath = 10059;
  // The interval of timer 1 (30 s); tests shorten it.
  void SetPanelRetryInterval(int milliseconds) { panelRetryMs_ = milliseconds; }
  // How often the vendor's panel page has been asked for and failed: 0 at start, 1
  // once DEFAULT has completed, 2 after the first failure; never more.
  int PanelAttempts() const { return panelAttempts_; }

  // ---- Search bar ----
  // "查找完毕，未发现有该内容的帐户！": no account from the starting point on holds the text.
  static constexpr int kSearchFinished = 10074;
  // Shows the bar in the top panel's place; nothing when it is shown already.
  void OnShowSearchBar();
  // Gives the place back to the top panel; nothing when the bar is hidden.
  void HideSearchBar();
  bool SearchBarShown() const { return searchBarShown_; }
  CDlgSearch* SearchBar() const { return searchBar_; }
  // Finds the next account, from the selection in the mode's direction, whose fields
  // hold `text`, selects it and focuses the control of the matching field; 10074
  // when there is none.
  void FindAccount(const QString& text, SearchMode mode);

  // ---- Start-up options and the cipher library ----
  // "无法正常导入动态链接库：%s！" and "无法找到动态链接库函数：%s！".
  static constexpr int kLibraryNotLoadable = 10061;
  static constexpr int kLibraryExportsMissing = 10062;
  void OnSetStartOptions();
  // Applies the settings "UseDll" and "DllFile": frees the loaded library, then,
  // when a library is to be used, loads it and checks its eight exports. True when
  // none is to be used or it loaded with all of them; false after its message.
  bool LoadCipherLibrary();
  void OnSetCipherLibrary();
  const CipherLibrary& CipherLib() const { return cipherLibrary_; }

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
  // The same dialog with the caller's file name and filter, in its save form for a
  // file to be written; the default file name stays as it is.
  QString SelectFileWithFilter(bool inRememberedFolder, bool updateFolder, const QString& fileName = {},
                               const QString& filter = kAllFilesFilter, bool save = false);

  // Asks for the password of `path` (again after a wrong one) and opens it.
  void OpenWithPassword(const QString& path);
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

  // ---- Password tools ----
  void OnPasswordGenerator();
  // Asks for a new password increment and re-keys the open database with it.
  void OnPasswordIncrement();
  std::int32_t PasswordIncrement() const { return increment_; }

  // ---- On-screen keyboard ----
  // The dialogs that use the keyboard call these (see dialogs/tool_buttons.h):
  // the edit that took the focus becomes the target (none when the dialog goes);
  // "键盘" shows the keyboard under the target's dialog, or hides it when it shows.
  void SetKeyboardTarget(QWidget* edit);
  void ShowKeyboard();
  void HideKeyboard();
  // The keyboard, once made; null before its first use.
  CDlgKeyboard* Keyboard() const;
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

  // ---- Tools ----
  // The file encryption tool: created by the first command, shown again by the
  // next ones with its fields as they were; gone once it is closed.
  void OnFileTool();
  CDlgFileCrypt* FileTool() const;
  // The MD5 tool, run modally.
  void OnMd5();

 public slots:
  // "退出" and the close box: a running file job is stopped first, if the user agrees.
  void reject() override;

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
  // A right-button press or release on the tree: eaten, so that only the rules of
  // the context menu change the selection.
  bool IsRightButtonEvent(QEvent* event) const;
  // Puts the selection back when the user empties it (Ctrl+click on the selected
  // item): the window always shows the item it takes as selected.
  void KeepSelection();
  // Forgets an item that is about to be deleted: the selection falls back to
  // `fallback`, and a copy mark on it is gone.
  void ForgetItem(QTreeWidgetItem* item, QTreeWidgetItem* fallback);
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
  void OnViewRemark();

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

  // Options (main_dlg_options.cpp).
  void RegisterOptionCommands();

  // Search bar (main_dlg_search.cpp).
  void RegisterSearchCommands();
  void CreateSearchBar();
  // Lays the bar on the top panel's rectangle.
  void PlaceSearchBar();
  // Editing commands (edit_commands.cpp) and the edit history (32844).
  void RegisterEditCommands();
  void OnEditHistory();
  // Tools (main_dlg_tools.cpp).
  void RegisterToolCommands();
  // Password tools (main_dlg_passwords.cpp).
  void RegisterPasswordCommands();
  // The window a dialog opened by a command stacks on: the dialog in front, if any.
  QWidget* DialogParent();
  // Export and import (main_dlg_exchange.cpp).
  void RegisterExchangeCommands();
  // Selects `item` as a click would, its category expanded.
  void SelectTreeItem(QTreeWidgetItem* item);

  // Web panels (main_dlg_web.cpp).
  void RegisterWebCommands();
  void ConnectWebPanels();
  void ShowDefaultPage();
  void ShowHelpPage();
  void ShowUpgradePage();
  void ShowVendorPanel();
  void OnDocumentComplete();
  void OnPanelRetry();
  void GrowForPanel(int width, int height);
  void OpenVendorPage(int pathId);
  void OnAbout();
  void OnPanelLink(const QUrl& url);

  const ResourceSet& res_;
  UiServices& ui_;
  std::unordered_map<int, std::function<void()>> commands_;

  // The open database (its path and key text included).
  PswDatabase db_;

  // Files.
  QString title_;              // the normal window title
  QString rememberedFolder_;   // where file dialogs start
  int loadMessage_ = 0;        // the database message of the last LoadDatabase
  QString defaultFileName_;    // the name the file dialog proposes
  QString pendingFilePath_;    // a dropped file, for the next open

  // The modeless file tool while it exists.
  QPointer<CDlgFileCrypt> fileTool_;

  // Tree.
  QTreeWidgetItem* selection_ = nullptr;
  QTreeWidgetItem* copyMark_ = nullptr;
  bool copyMarkGone_ = false;   // the marked item was deleted or rebuilt
  std::unique_ptr<EditCommands> editing_;
  bool ownTreeChange_ = false;  // set while the window itself expands or collapses

  // Password increment: it starts at 0 in every run.
  std::int32_t increment_ = 0;
  bool saveIncrement_ = false;
  bool hideIncrement_ = true;

  // On-screen keyboard.
  QPointer<CDlgKeyboard> keyboard_;
  QPointer<QWidget> keyboardTarget_;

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

  // Web panels.
  int panelAttempts_ = 0;
  int panelRetryMs_ = 30000;

  // The external cipher library, freed with the window.
  CipherLibrary cipherLibrary_;

  // Search bar.
  CDlgSearch* searchBar_ = nullptr;
  bool searchBarShown_ = false;
};

// The main window while it exists.
extern CMainDlg* g_pMainDlg;

}  // namespace quillet
