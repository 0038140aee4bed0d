#pragma once
// The open database as the desktop application and quillet-cli share it: the lists
// of categories and accounts, the file they came from, its key text, and the edit
// history. Every operation that changes the lists writes the whole database to its
// file at once; there is no unsaved state. Taking changes back is database/edit_undo.h.
//
// Messages: operations report with the string ID of the message a front end shows
// (database_message below); 0 means nothing to show. A failed save leaves the lists
// as they are in memory: the next change saves them again.
//
// Records and the view: the view (a tree) shows records that it reaches through
// const pointers, and it keeps each record's `treeItem` (mutable, opaque to this
// class). Operations take records as const references and find them in the lists;
// handing a record of another database, or one already deleted, is a programming
// error (std::invalid_argument). Texts that fail the checks of database/records.h
// are refused with TextRefused before anything changes.
//
// Lifetime of record pointers: a record stays at the same address until it is
// deleted (deleting a category deletes its accounts) or the lists are emptied or
// replaced (Create, Open, Close, LoadDatabase, Reload). Adding, renaming, editing, moving and
// pasting never move other records in memory. The history lives apart from the lists
// and survives closing and opening databases.
//
// Other programs writing the same file: the database remembers the identity of the
// file it last read or wrote (fs/file_identity.h). With a save guard on (SetSaveGuard)
// every save first makes sure that the file is still that version, under the file's
// write lock (fs/file_lock.h), and writes nothing when another program changed it:
// the caller then reads the file again (Reload) and makes its change on that.

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_format.h"
#include "database/record_arena.h"
#include "database/records.h"
#include "database/vault_file.h"
#include "fs/file_identity.h"
#include "fs/file_lock.h"
#include "secure/wipe.h"

namespace quillet {

namespace exchange {
class ImportSession;
}
class UndoLists;

// String IDs of the messages the database operations report.
namespace database_message {
inline constexpr int kNone = 0;
inline constexpr int kNoFileName = 10006;      // "文件名不能为空！": no database is open
inline constexpr int kNoDatabaseOpen = 10012;  // "没有打开密码文件！"
inline constexpr int kCipherFailed = 10069;    // "加解密失败"
inline constexpr int kFileFailed = 10070;      // "文件操作失败"
inline constexpr int kNoMemory = 10071;        // "内存操作失败"
inline constexpr int kBadData = 10072;         // "数据有误": also a wrong password
// With a save guard: nothing was written, because another program held the file's
// write lock for the whole wait ...
inline constexpr int kFileBusy = 61840;
// ... or changed the file since this database read or wrote it.
inline constexpr int kChangedOnDisk = 61841;
// Reload: the file on disk no longer opens with the database's password (another
// program changed the password, or the file is damaged).
inline constexpr int kNoLongerOpens = 61842;
// With a save guard: nothing was written or read, because the file's lock file is not
// a plain file of this user's (a pipe or a link put there, another user's file).
inline constexpr int kLockRefused = 62000;
// The second format: the password is wrong, or the file was changed or damaged
// (authentication cannot tell these apart).
inline constexpr int kWrongPasswordOrChanged = 62500;
}  // namespace database_message

// The message for a result of CPswSerializer::Save or Load.
int MessageForResult(int result) noexcept;

// The longest key text, in code-page bytes: the key is made from the first 32 bytes
// of the key text, which ends at a zero byte, so a longer password, or one holding a
// zero byte, would open with a part of it alone. The password fields and quillet-cli
// take no more. A database password must not be empty either.
inline constexpr std::size_t kMaxKeyTextBytes = 32;

// Why a key text (a password in the code page) cannot key a database or a cipher file.
enum class KeyTextProblem { kEmpty, kTooLong, kZeroByte };
std::optional<KeyTextProblem> CheckKeyText(std::string_view keyText, bool mayBeEmpty = false);

// The key text for a password typed as UTF-8: its bytes in the code page, as every
// front end converts it, so that databases move between them. nullopt when the
// input is not valid UTF-8. No copy of the password is left behind unwiped.
std::optional<SecureString> KeyTextFromUtf8(std::string_view utf8);

// Search modes: from the first account, backwards from the selection, forwards from it.
enum class SearchMode : int { kFromStart = 0, kPrevious = 1, kNext = 2 };

enum class MoveDirection { kUp, kDown };

// What a save makes sure of before it writes the file.
enum class SaveGuard {
  // Nothing: the file is written whatever it holds.
  kNone,
  // The file must still be the version this database last read or wrote; the caller
  // holds the file's write lock from before the read (quillet-cli, for one command).
  kUnchangedFile,
  // The same, each save taking the write lock itself while it checks and writes (a
  // program that keeps the database open, between changes).
  kLockedUnchangedFile,
};

// A record whose texts are over a format's limits: its category, and the account
// (null for the category's own name) with the first field over them.
struct OverLimit {
  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;
  RecordField field = RecordField::kCategoryName;
};

// A record an operation made, and the message of the save that followed.
template <class Record>
struct Added {
  const Record* record = nullptr;
  int message = database_message::kNone;
};

// An exchange with a neighbour. `moved` is false, and nothing was saved, when the
// record was already first (up) or last (down).
template <class Record>
struct Moved {
  bool moved = false;
  const Record* neighbour = nullptr;  // the record it exchanged places with
  int message = database_message::kNone;
};

// A deleted account, the account the view selects next (the one that followed it,
// else the one before it, else none), and the message of the save.
struct AccountDeleted {
  const AccountRecord* nextSelection = nullptr;
  int message = database_message::kNone;
};

// The first account whose field holds the search text.
struct SearchHit {
  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;
  RecordField field = RecordField::kName;  // the first field, in field order, that matched
};

class PswDatabase {
 public:
  PswDatabase() = default;
  ~PswDatabase();
  PswDatabase(const PswDatabase&) = delete;
  PswDatabase& operator=(const PswDatabase&) = delete;

  // ---- State -------------------------------------------------------------------

  // A database is open exactly when the current file path is not empty.
  bool IsOpen() const noexcept { return !path_.empty(); }
  const std::string& Path() const noexcept { return path_; }
  // The text that keys the file's encryption (the password as typed, converted to
  // the code page). For checking an old password and for the password increment.
  const SecureString& KeyText() const noexcept { return keyText_; }
  // Categories in the user's order (also the order of the view and of the file).
  const CategoryList& Categories() const noexcept { return categories_; }
  // The identity of the file as this database last read or wrote it, kept while a
  // save guard is on (digesting a large file costs as much as decrypting it, which
  // a reader that never writes need not pay); none while nothing is open, and after
  // Create until its first save succeeds.
  const std::optional<fs::FileIdentity>& DiskIdentity() const noexcept { return identity_; }
  // The open file's format (as read, or as made by Create or ChangeFormat); every
  // save keeps it. Its limits are those every text entering the lists is checked by.
  DatabaseFormat Format() const noexcept { return format_; }
  const RecordLimits& Limits() const noexcept { return LimitsOf(format_); }
  // Second format: the cost of the open file's key, and the database's id and time.
  vault::KdfParams KeyCost() const noexcept { return keyCost_.value_or(newKeyCost_); }
  const vault::DatabaseInfo& Info() const noexcept { return info_; }
  // The records over `limits`, in list order.
  std::vector<OverLimit> RecordsOver(const RecordLimits& limits) const;

  // How saves treat a file that another program may have written (kNone by default);
  // `lockWait` bounds the wait for the write lock with kLockedUnchangedFile. Kept
  // across Close and Open. Set it before Open: a guard set on an open database takes
  // the file as it is at that moment for the version it read.
  void SetSaveGuard(SaveGuard guard, std::chrono::milliseconds lockWait = fs::kDefaultLockWait) noexcept;
  SaveGuard Guard() const noexcept { return saveGuard_; }

  // ---- Lifecycle ---------------------------------------------------------------

  // Writes the lists to the current file under the key text. 10006 when no database
  // is open; else 0 or the message of the failed save. With a save guard, first
  // kFileBusy, kLockRefused or kChangedOnDisk, and nothing written, when another
  // program holds the write lock, the lock file is not a plain file of the user's, or
  // another program has changed the file (a file that is gone is written anew; the
  // identity known before Create's first save succeeds checks nothing: Create
  // replaces the file).
  int SaveDatabase();
  // Reads the current file. On success the loaded lists replace the lists (no view
  // handles set yet); on failure the lists are left as they were and whatever was
  // read is dropped. 10006 when no database is open.
  int LoadDatabase();
  // Reads the current file again with the key text held, after another program
  // changed it: on success as LoadDatabase (the old lists and their records are
  // gone). After a re-key whose save failed, the file is read with the key text it
  // was last read or written with, and the new one stays for the next save. When the file no longer decrypts to a
  // database with this key (its password was changed elsewhere, or it is damaged) kNoLongerOpens, and nothing changes:
  // the lists stay, and so does the identity, so a guarded save still refuses to write over that file; the caller
  // closes the database. With kLockedUnchangedFile the file is read under its write lock (kFileBusy).
  int Reload();

  // Closes what is open, then makes `path` the open database with an empty list and
  // writes it at once (replacing a file of that name). The database stays open even
  // when that first save fails (its message is returned); the next change tries again.
  // New databases are of `format`.
  int Create(std::string path, SecureString keyText, DatabaseFormat format = DatabaseFormat::kFormat1);
  // Closes what is open, then opens `path` with `keyText`. On failure nothing is open
  // afterwards; a wrong password gives 10072.
  int Open(std::string path, SecureString keyText);
  // Empties the lists, the path and the key text. The history is kept.
  void Close() noexcept;
  // Re-keys the open database: the key text becomes `newKeyText` and the whole file
  // is written under it. 10012 when no database is open. After a failed save the new
  // key text stays in use; the next change writes the file under it. (The password
  // increment re-keys through this too, with a key text from ApplyIncrement.)
  int ChangePassword(SecureString newKeyText);
  // The cost of the second format's keys made from now on (Create, ChangeFormat);
  // kept across Close. Checked against the floor and ceiling by the caller
  // (vault::CheckKdf); std::invalid_argument otherwise.
  void SetNewKeyCost(const vault::KdfParams& cost);
  // Writes the open second-format database under a key of `cost` (a fresh salt).
  // 10012 when no database is open; std::invalid_argument for a first-format one or
  // a cost outside the floor and ceiling. After a failed save the cost stays for the next one.
  int ChangeKeyCost(const vault::KdfParams& cost);
  // Writes the open database in `format` from now on. To the first format every text
  // must be within its limits (RecordsOver; std::invalid_argument otherwise); ids,
  // times and fields of a later version are not kept there. When the save fails the
  // database stays in its format and the file as it was.
  int ChangeFormat(DatabaseFormat format);
  // Second format: changes what the file keeps about the browsers the database
  // trusts (`edit` gets it as it is) and saves. 10012 when no database is open;
  // std::invalid_argument for a first-format one. After a failed save the change
  // stays in memory, as a change to the lists does, for the next save.
  int EditBrowserTrust(const std::function<void(vault::BrowserTrust&)>& edit);

  // ---- Editing (each saves at once; each returns the save's message) --------------

  // Appends a category with the next sequence number and no accounts.
  Added<CategoryRecord> AddCategory(std::string_view name);
  // Appends an account to `category` with the next sequence number there.
  Added<AccountRecord> AddAccount(const CategoryRecord& category, const AccountTexts& texts);
  int RenameCategory(const CategoryRecord& category, std::string_view name);
  // Replaces the texts (the five, extra fields, one-time code); the old ones go to the history first when recording is
  // on, also when nothing changes.
  int EditAccount(const CategoryRecord& category, const AccountRecord& account, const AccountTexts& texts);
  // Deletes a category with its accounts; each account goes to the history first
  // (first to last, so the history lists them last to first) when recording is on.
  int DeleteCategory(const CategoryRecord& category);
  // Deletes an account, copying it to the history first when recording is on.
  AccountDeleted DeleteAccount(const CategoryRecord& category, const AccountRecord& account);

  // Exchanges a record with its previous (up) or next (down) sibling. The two records
  // swap places in the list and swap their view handles, so each view item keeps its
  // place and now belongs to the record that moved there; the view relabels those two
  // items. For categories the view also rebuilds both categories' account items (the
  // accounts keep their old handles until it does). Sequence numbers are untouched.
  Moved<AccountRecord> MoveAccount(const CategoryRecord& category, const AccountRecord& account,
                                   MoveDirection direction);
  Moved<CategoryRecord> MoveCategory(const CategoryRecord& category, MoveDirection direction);

  // Appends to `target` a new account with the five texts of `source` (any account
  // of the lists, `target`'s own included) and the next sequence number there.
  Added<AccountRecord> PasteAccount(const AccountRecord& source, const CategoryRecord& target);
  // Appends a new category with the name of `source` and copies of its accounts,
  // which keep their sequence numbers; the new category gets the next number.
  Added<CategoryRecord> PasteCategory(const CategoryRecord& source);

  // ---- Search --------------------------------------------------------------------

  // Finds the first account, from a starting point, whose name, account, password,
  // URL or remark (in that order) holds `text`, without regard to letter case
  // (text::CaseFolded: also full-width Latin, Greek and Cyrillic letters; a match
  // never starts or ends inside a multi-byte character).
  // Starting points: kFromStart, and kNext with nothing selected, begin at the first
  // account of the first category; kPrevious with nothing selected at the last
  // account of the last category. With a category selected (account null), kNext
  // and kPrevious begin at its first or last account; with an account selected, at
  // the account after or before it (the selection itself is not examined). The search
  // goes on through the following (or preceding) categories and never wraps around.
  // An empty text finds nothing; the front ends ask for a text first.
  std::optional<SearchHit> FindAccount(std::string_view text, SearchMode mode,
                                       const CategoryRecord* selectedCategory = nullptr,
                                       const AccountRecord* selectedAccount = nullptr) const;

  // The first category, or the first account of a category, of that exact name.
  const CategoryRecord* FindCategoryByName(std::string_view name) const;
  static const AccountRecord* FindAccountByName(const CategoryRecord& category, std::string_view name);

  // ---- Edit history ----------------------------------------------------------------

  // Entries newest first: copies of changed and deleted accounts with the name of
  // their category in `categoryName`. Never written to any file.
  const RecordList<HistoryEntry>& History() const noexcept { return history_; }
  bool RecordsHistory() const noexcept { return recordHistory_; }
  void SetRecordHistory(bool on) noexcept { recordHistory_ = on; }
  // Pushes a copy of `account` (sequence number, view handle, five texts) with the
  // name of `category`, when recording is on; otherwise does nothing.
  void RecordHistory(const CategoryRecord& category, const AccountRecord& account);
  void ClearHistory() noexcept { history_.clear(); }
  // The history as the history view shows it: one line per entry, newest first,
  // "(n)[category][name][account][password][url][remark]", lines joined by CR LF.
  SecureString HistoryText() const;

 private:
  // An import appends many records and saves once at its end (or takes them back).
  friend class exchange::ImportSession;
  // Taking a change back puts records back at their place (database/edit_undo.h).
  friend class UndoLists;

  // With kLockedUnchangedFile, takes the file's write lock into `lock`: kFileBusy when
  // another process held it for the whole wait, kLockRefused for a lock file that is
  // not a plain file of this user's. kNone at once for the other guards.
  int LockForGuard(fs::FileLock& lock) const;
  // Reads the current file with `keyText` (LoadDatabase, Reload).
  int LoadWith(const SecureString& keyText);
  // Writes the lists as a second-format file, deriving a key first when the key text
  // or the cost changed; a result of CPswSerializer's.
  int SaveFormat2(fs::FileIdentity* written);

  // Dates a change to `record` and notes the version it was made on (second format).
  template <class Record>
  void NoteChange(Record& record, std::uint64_t olderTag);
  // Leaves a deletion mark for a deleted record (second format).
  template <class Record>
  void MarkDeleted(const Record& record, std::uint64_t olderTag, std::int64_t now);
  // A merge puts its lists in place of these and saves them (database/database_merge.cpp).
  friend struct MergeWriter;

  // The allocator for the texts of new records in the lists: the arena's.
  TextAllocator RecordTexts();
  // Empties the lists and lets their arena go, wiped as a whole.
  void DropRecords() noexcept;

  // The records' texts live in the arena, which goes (wiped) when the lists are
  // emptied or replaced; it is made when the first record needs it.
  std::unique_ptr<RecordArena> arena_;
  CategoryList categories_;
  RecordList<HistoryEntry> history_;
  std::string path_;
  SecureString keyText_;
  bool recordHistory_ = false;
  std::optional<fs::FileIdentity> identity_;
  SecureString fileKeyText_;  // the key text of that version of the file
  SaveGuard saveGuard_ = SaveGuard::kNone;
  std::chrono::milliseconds lockWait_ = fs::kDefaultLockWait;
  DatabaseFormat format_ = DatabaseFormat::kFormat1;
  // Second format: the key of the key text, kept between saves (deriving it costs a
  // noticeable moment), the cost of the open file's key, and the cost of new keys.
  std::unique_ptr<vault::DerivedKey> vaultKey_;
  std::optional<vault::KdfParams> keyCost_;
  vault::KdfParams newKeyCost_ = vault::kDefaultKdf;
  vault::DatabaseInfo info_;
};

}  // namespace quillet
