#pragma once
// Command numbers of the menus (menu 130, the menu bar, and menu 135, the context
// menus) and of the commands that have no menu item. Handlers are found by these
// numbers (CMainDlg::OnCommand).

namespace quillet::command {

// "常规"
inline constexpr int kFileTool = 32784;
inline constexpr int kPasswordGenerator = 32809;
inline constexpr int kMd5 = 32821;
inline constexpr int kPasswordIncrement = 32816;  // no menu item: start-up removes it
inline constexpr int kStartupOptions = 32820;
inline constexpr int kCipherLibrary = 32843;  // no menu item: start-up removes it
inline constexpr int kHelp = 57670;
inline constexpr int kUpdate = 32805;
inline constexpr int kAbout = 57664;

// "文件"
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFileNew = 32777;
inline constexpr int kChangePassword = 32774;
inline constexpr int kLock = 61870;
inline constexpr int kMerge = 62950;
// The last databases opened, newest first, and the item that empties that list.
inline constexpr int kRecentFile = 32890;  // 32890 … 32894
inline constexpr int kRecentFileCount = 5;
inline constexpr int kClearRecentFiles = 32895;

// "编辑"
inline constexpr int kUndo = 62300;
inline constexpr int kRedo = 62301;
inline constexpr int kNewCategory = 32778;
inline constexpr int kNewAccount = 32779;
inline constexpr int kModify = 32802;
inline constexpr int kDelete = 32797;
inline constexpr int kMoveUp = 32795;
inline constexpr int kMoveDown = 32796;
inline constexpr int kCopy = 32792;
inline constexpr int kPaste = 32793;
inline constexpr int kFind = 32846;
// What "修改", "删除", "上移" and "下移" forward to, by the kind of the selection.
inline constexpr int kRenameCategory = 32786;
inline constexpr int kEditAccount = 32787;
inline constexpr int kDeleteCategory = 32780;
inline constexpr int kDeleteAccount = 32781;
inline constexpr int kAccountUp = 32788;
inline constexpr int kAccountDown = 32789;
inline constexpr int kCategoryUp = 32790;
inline constexpr int kCategoryDown = 32791;
inline constexpr int kImport = 32801;
inline constexpr int kExport = 32803;

// "显示"
inline constexpr int kTopmost = 32812;
inline constexpr int kEditHistory = 32844;
inline constexpr int kHideAccounts = 32782;
inline constexpr int kShowAccounts = 32783;
inline constexpr int kFileName = 32772;
inline constexpr int kShowWarnings = 32810;
// Each choice steps its setting to the next value.
inline constexpr int kClipboardClearing = 61871;
inline constexpr int kIdleLock = 61872;
inline constexpr int kDesktopLock = 61873;
inline constexpr int kSimplifiedChinese = 32842;
inline constexpr int kTraditionalChinese = 32839;
inline constexpr int kEnglish = 32841;

// Bar items without a popup of their own.
inline constexpr int kWipeClipboard = 32799;
inline constexpr int kVendorSite = 32817;
inline constexpr int kExit = 57665;

// Buttons that shortcuts press, by their control numbers: the detail panel's copy
// buttons and URL button, and the search bar's "上一个" and "下一个".
inline constexpr int kCopyAccount = 1017;
inline constexpr int kCopyPassword = 1020;
inline constexpr int kCopyUrl = 1026;
inline constexpr int kOpenUrl = 1028;
// Copies the selected account's current one-time code.
inline constexpr int kCopyOtp = 62850;
inline constexpr int kFindNext = 1120;
inline constexpr int kFindPrevious = 1121;

}  // namespace quillet::command
