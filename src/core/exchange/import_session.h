#pragma once
// Merging the accounts of an exchange file into the open database, saved once.
//
// Accounts are matched by category name and account name, byte for byte:
// - no category of that name: the category is appended, then the account;
// - no account of that name in the category: the account is appended (added);
// - one with the same account, password, URL and remark: nothing is added (identical);
//   when the category holds several accounts of that name, any of them may match, so
//   that a file exported from the database adds nothing when it is imported again;
// - none that matches: "_NEW" is appended to the name and the search starts again,
//   so a third version of an account becomes "name_NEW_NEW" (added with "_NEW").
// Categories and accounts go to the end of their lists; the first category of a
// name, in list order, is the one that receives accounts.
//
// An entry without a name takes its URL's host, else its user name, as its name.
// Entries that cannot enter the lists are not taken, and counted by reason: no
// category (an account line before the first category line, an empty TITLE), no
// name to take, a text longer than its limit, a text holding a zero byte, a name that
// "_NEW" would make longer than 32 bytes. Nothing is ever cut.
//
// Nothing is written while entries are merged. Commit saves the database once; if
// that save fails, everything the session added is taken out of the lists again, so
// memory and file both stay as they were before the import.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/password_database.h"
#include "exchange/import_entries.h"

namespace quillet::exchange {

// The host of a URL: what lies between "//" (or the start) and the next "/", "?" or "#".
std::string_view HostOf(std::string_view url);

enum class MergeResult : int { kAdded = 0, kIdentical = 1, kAddedSuffixed = 2, kNotTaken = 3 };

// Why an entry was not taken.
enum class NotTakenReason : int { kNoCategory, kEmptyName, kTooLong, kBadText, kSuffixTooLong, kIncomplete, kCount };

struct ImportReport {
  std::size_t added = 0;      // under their own name
  std::size_t identical = 0;  // skipped: the same account is there
  std::size_t suffixed = 0;   // added under a name with "_NEW"
  std::size_t notTaken[static_cast<int>(NotTakenReason::kCount)] = {};
  // Categories that received an account under a suffixed name, in the order of
  // their first such account, each once.
  std::vector<SecureString> suffixedCategories;
  const AccountRecord* lastAdded = nullptr;  // the last account added, for the view to select
  // From the file, as its reader counted them (see ParsedFile): entries put in the
  // file's category for a folder name over the limit, history versions and recycled
  // entries left out.
  std::size_t folderTooLong = 0;
  std::size_t history = 0;
  std::size_t recycled = 0;
  // One note per entry not taken, or not taken as the file holds it: the reader's
  // first, then the merge's, each in file order.
  std::vector<ImportNote> notes;
  // From the file: entries taken without what an account cannot hold, per kind, and
  // entries whose own fields were kept as lines of the remark.
  std::size_t unheld[static_cast<int>(Unheld::kCount)] = {};
  std::size_t fieldsInRemark = 0;

  // Whether every entry of the file is in the database as the file holds it.
  bool AllKept() const noexcept;
  std::size_t NotTakenTotal() const noexcept;
  std::size_t AddedTotal() const noexcept { return added + suffixed; }
};

class ImportSession {
 public:
  explicit ImportSession(PswDatabase& db);
  ImportSession(const ImportSession&) = delete;
  ImportSession& operator=(const ImportSession&) = delete;
  // An uncommitted session takes its additions back.
  ~ImportSession();

  // Merges one account into the lists, without saving. `line`: where the file holds
  // it, for the report (0 when the format has no lines to name).
  MergeResult MergeAccount(std::string_view category, const AccountTexts& texts, std::size_t line = 0);
  // Merges every entry of a file, and counts its incomplete entries.
  void MergeAll(const ParsedFile& file);

  const ImportReport& Report() const noexcept { return report_; }

  // Saves the database once, when anything was added. 0 on success (also when
  // nothing was added); else the save's message, after every addition of this
  // session has been taken back.
  int Commit();

 private:
  struct CategoryIndex {
    CategoryRecord* category = nullptr;
    std::size_t accountsBefore = 0;  // the category's size when the session first touched it
    bool accountsIndexed = false;
    std::unordered_map<std::string_view, std::vector<const AccountRecord*>> accounts;  // by name, in list order
  };

  static CategoryIndex MakeIndex(CategoryRecord& category);
  CategoryIndex& IndexFor(std::string_view name);
  CategoryIndex& AppendCategory(std::string_view name);
  void IndexAccounts(CategoryIndex& index);
  void NotTaken(NotTakenReason reason);
  ImportNote& Note(NoteKind kind, std::string_view category, const AccountTexts& texts, std::size_t line);
  void RollBack() noexcept;

  PswDatabase& db_;
  CategoryList& categories_;
  std::size_t categoriesBefore_;
  bool indexed_ = false;
  bool committed_ = false;
  std::unordered_map<std::string_view, CategoryIndex> index_;  // the first category of each name
  ImportReport report_;
};

}  // namespace quillet::exchange
