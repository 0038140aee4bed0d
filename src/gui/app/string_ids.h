#pragma once
// The entries of the string table that the windows use, by what they say. The
// texts themselves are in each language's resource set.

namespace quillet::string_id {

// Prompts and captions.
inline constexpr int kEnterPassword = 10000;
inline constexpr int kEnterEncryptionPassword = 10001;
inline constexpr int kEnterDecryptionPassword = 10002;
inline constexpr int kNewFilePassword = 10010;
inline constexpr int kChangeFilePassword = 10014;
inline constexpr int kNewCategoryName = 10015;
inline constexpr int kNewAccountTitle = 10019;
inline constexpr int kRenameCategoryTitle = 10026;
inline constexpr int kEditAccountTitle = 10027;
inline constexpr int kProductTitle = 10033;
inline constexpr int kFileDialogTitle = 10035;
inline constexpr int kEditRemarkTitle = 10050;
inline constexpr int kViewRemarkTitle = 10051;
inline constexpr int kMessageTitle = 61800;
inline constexpr int kOk = 61810;
inline constexpr int kCancel = 61811;

// Menu items and buttons that name what choosing them would do.
inline constexpr int kKeepOnTop = 10028;
inline constexpr int kStopKeepingOnTop = 10029;
inline constexpr int kOnTopSuffix = 10054;  // added to the title while on top
inline constexpr int kTurnWarningsOn = 10056;
inline constexpr int kTurnWarningsOff = 10057;
inline constexpr int kShowRemark = 10052;
inline constexpr int kHideRemark = 10053;
inline constexpr int kClearRecentFiles = 61891;  // the last item of the recent databases in "文件"

// Refusals.
inline constexpr int kCannotOpenFile = 10005;
inline constexpr int kEmptyFileName = 10006;
inline constexpr int kVerificationDiffers = 10009;
inline constexpr int kWrongOldPassword = 10013;
inline constexpr int kEmptyCategoryName = 10016;
inline constexpr int kEmptyAccountName = 10017;
inline constexpr int kNoCategoryForAccount = 10018;
inline constexpr int kNoCategorySelected = 10020;
inline constexpr int kCannotReadEntry = 10021;
inline constexpr int kNoAccountSelected = 10023;
inline constexpr int kNoCharacterClass = 10025;
inline constexpr int kNothingCopied = 10030;
inline constexpr int kNoPasteTarget = 10031;
inline constexpr int kNothingToModify = 10038;
inline constexpr int kNothingToDelete = 10039;
inline constexpr int kNothingToMoveUp = 10040;
inline constexpr int kNothingToMoveDown = 10041;
inline constexpr int kCannotOpenNamedFile = 10046;  // with the path
inline constexpr int kCannotLoadNamedFile = 10047;  // with the path
inline constexpr int kLibraryNotLoadable = 10061;
inline constexpr int kLibraryExportsMissing = 10062;
inline constexpr int kNoSearchText = 10073;
inline constexpr int kSearchFinished = 10074;
inline constexpr int kEnterInteger = 61712;
inline constexpr int kEnterIntegerInRange = 61714;
inline constexpr int kTooManyCharacters = 61716;
// A file job refused before it starts, with the path concerned.
inline constexpr int kCryptNoPaths = 61851;
inline constexpr int kCryptMissingSource = 61852;
inline constexpr int kCryptSourceNotFile = 61853;
inline constexpr int kCryptEmptySource = 61854;
inline constexpr int kCryptMissingFolder = 61855;
inline constexpr int kCryptTargetIsFolder = 61856;
inline constexpr int kCryptTargetIsSource = 61857;

// Questions.
inline constexpr int kDeleteCategoryQuestion = 10022;
inline constexpr int kDeleteAccountQuestion = 10024;
inline constexpr int kReplaceDatabaseQuestion = 10066;
inline constexpr int kClearHistoryQuestion = 10067;
inline constexpr int kReplaceTargetQuestion = 10075;
inline constexpr int kStopJobQuestion = 10121;
inline constexpr int kStopJobAndQuitQuestion = 62213;  // the same, asked as the program ends
inline constexpr int kDeleteCategoryAccounts = 61890;  // added to 10022: the accounts that go with it
inline constexpr int kReopenAfterLanguage = 61892;     // after a language switch: the database open before

// Reports.
inline constexpr int kSuffixedAccounts = 10049;
inline constexpr int kIntrusionWarning = 10055;
inline constexpr int kDigestsEqual = 10063;
inline constexpr int kDigestsDiffer = 10064;
inline constexpr int kJobStarted = 10043;
inline constexpr int kJobProgress = 10044;
inline constexpr int kJobFinished = 10045;
inline constexpr int kStrengthLine = 61830;
inline constexpr int kFirstStrengthWord = 61831;  // 61831 ... 61834: weak, fair, good, strong
inline constexpr int kTreeName = 61900;           // the tree, for screen readers
inline constexpr int kGuardDumpable = 61901;      // start-up refused: still dumpable
inline constexpr int kGuardTraced = 61902;        // start-up refused: traced by process %s
inline constexpr int kGuardUnknown = 61903;       // start-up refused: cannot tell

// What screen readers call the controls whose faces say too little or too much.
inline constexpr int kKeyboardKeyName = 62200;  // %1: row, %2: key in the row, both from 1
inline constexpr int kKeyboardSpaceName = 62201;
inline constexpr int kKeyboardNewOrderName = 62202;
inline constexpr int kFirstCopyFieldName = 62203;  // 62203 ... 62206: user name, password, URL, remark
inline constexpr int kFirstHideFieldName = 62207;  // 62207 ... 62210: the same order
// The search bar's note when a search went once around the lists.
inline constexpr int kSearchWrappedToStart = 62211;
inline constexpr int kSearchWrappedToEnd = 62212;

// The items of the lock settings, naming the setting in force, and the title's note.
inline constexpr int kClipboardClearAfter = 61870;  // %1: seconds
inline constexpr int kClipboardClearOff = 61871;
inline constexpr int kIdleLockAfter = 61872;  // %1: minutes
inline constexpr int kIdleLockOff = 61873;
inline constexpr int kDesktopLockOn = 61874;
inline constexpr int kDesktopLockOff = 61875;
inline constexpr int kClipboardCountdown = 61876;  // %1: seconds until the clipboard clears
// Another program wrote the open database's file.
inline constexpr int kChangeRefusedOnReload = 61880;  // a change's record is gone from the new version
inline constexpr int kReloadedTitleNote = 61881;      // added to the title for a few seconds
inline constexpr int kDatabaseClosed = 61882;         // after 61842: the database was closed
// A database password rated weak: the warning, and the question after it.
inline constexpr int kWeakPasswordWarning = 62303;
inline constexpr int kWeakPasswordQuestion = 62304;
// A locked database: the title's note (%1: the file's name), and the help panel's
// heading (%1: the file's name) and how to open it again.
inline constexpr int kLockedTitleNote = 62302;
inline constexpr int kLockedHelpHeading = 62305;
inline constexpr int kLockedHelpText = 62306;

// One-time codes and extra fields of an account.
inline constexpr int kOtpSecondsLeft = 62860;       // %1: seconds until the code changes
inline constexpr int kOtpRefused = 62861;           // %1: why the setting cannot make codes (62810 ...)
inline constexpr int kExtraFieldNameEmpty = 62870;  // %1: the row
inline constexpr int kExtraFieldNameTwice = 62871;  // %1: the name
inline constexpr int kExtraFieldNameName = 62872;   // what screen readers call row %1's name
inline constexpr int kExtraFieldValueName = 62873;  // ... and its value
inline constexpr int kCopyExtraFieldName = 62874;   // %1: the field's name
inline constexpr int kCopyOtpName = 62875;

// Paths of the vendor's pages.
inline constexpr int kHelpPagePath = 10036;
inline constexpr int kMainPagePath = 10037;
inline constexpr int kDownloadPagePath = 10042;
inline constexpr int kPanelPagePath = 10059;

}  // namespace quillet::string_id
