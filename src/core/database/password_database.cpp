#include "database/password_database.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "database/psw_nodes.h"
#include "database/psw_serializer.h"
#include "text/code_page.h"

namespace quillet {
namespace {

template <class Record>
std::int32_t NextSequence(const RecordList<Record>& list) {
  return list.empty() ? 1 : list.back().sequence + 1;
}

// The element of `list` that is `record` itself (found by address).
template <class List, class Record>
auto LocateIn(List& list, const Record& record) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (&*it == &record) return it;
  }
  throw std::invalid_argument("the record is not in the open database");
}

// Exchanges the record at `it` with its previous (up) or next (down) neighbour in
// the list, and their view handles with them. Returns the neighbour, or list.end()
// when there is none in that direction and nothing moved.
template <class Record>
auto ExchangeWithNeighbour(RecordList<Record>& list, typename RecordList<Record>::iterator it,
                           MoveDirection direction) {
  typename RecordList<Record>::iterator other;
  if (direction == MoveDirection::kUp) {
    if (it == list.begin()) return list.end();
    other = std::prev(it);
    list.splice(other, list, it);  // the record takes its neighbour's place
  } else {
    other = std::next(it);
    if (other == list.end()) return other;
    list.splice(it, list, other);  // the neighbour takes the record's place
  }
  std::swap(it->treeItem, other->treeItem);
  return other;
}

void ThrowIfRefused(const std::optional<TextProblem>& problem) {
  if (problem) throw TextRefused(*problem);
}

// Whether the field holds the needle (case-folded), without regard to case.
bool FieldContains(std::string_view field, const text::FoldedText& needle) {
  return text::CaseFolded(field).find(needle) != text::FoldedText::npos;
}

std::optional<RecordField> FirstMatchingField(const AccountRecord& account, const text::FoldedText& needle) {
  const std::pair<const SecureString*, RecordField> fields[] = {
      {&account.name, RecordField::kName},         {&account.account, RecordField::kAccount},
      {&account.password, RecordField::kPassword}, {&account.url, RecordField::kUrl},
      {&account.remark, RecordField::kRemark},
  };
  for (const auto& [text, field] : fields) {
    if (FieldContains(*text, needle)) return field;
  }
  return std::nullopt;
}

// Walks the accounts from (category, account) to the end of the lists, in the
// direction of the iterators, going on with the first account of each following
// category. accounts(c, false) and accounts(c, true) give the first and the end of
// a category's accounts in that direction.
template <class CategoryIt, class AccountIt, class Accounts>
std::optional<SearchHit> Scan(CategoryIt category, CategoryIt categoriesEnd, AccountIt account, Accounts accounts,
                              const text::FoldedText& needle) {
  while (true) {
    for (const auto end = accounts(*category, true); account != end; ++account) {
      if (const auto field = FirstMatchingField(*account, needle)) return SearchHit{&*category, &*account, *field};
    }
    if (++category == categoriesEnd) return std::nullopt;
    account = accounts(*category, false);
  }
}

// The identity of the version of the file that was read with `status`, from the
// digest taken beside the reading (`seen`, none without a save guard). When the
// digest cannot be told to be of that version (the name led to another file, or the
// file changed meanwhile), the identity carries no digest of any file: the next save
// takes the file for another program's version then, and reloads it first.
std::optional<fs::FileIdentity> IdentityRead(std::future<std::optional<fs::FileIdentity>>& seen,
                                             const struct stat& status) {
  if (!seen.valid()) return std::nullopt;
  std::optional<fs::FileIdentity> digested;
  try {
    digested = seen.get();
  } catch (const std::exception&) {
  }
  const fs::FileIdentity read = fs::IdentityOf(status, digested ? digested->digest : fs::ContentDigest{});
  return digested && read == *digested ? read : fs::IdentityOf(status, fs::ContentDigest{});
}

}  // namespace

int MessageForResult(int result) noexcept {
  switch (result) {
    case CPswSerializer::kOk:
      return database_message::kNone;
    case CPswSerializer::kFileFailed:
      return database_message::kFileFailed;
    case CPswSerializer::kNoMemory:
      return database_message::kNoMemory;
    case CPswSerializer::kBadData:
      return database_message::kBadData;
    case CPswSerializer::kNotAuthentic:
      return database_message::kWrongPasswordOrChanged;
    default:
      return database_message::kCipherFailed;
  }
}

std::optional<SecureString> KeyTextFromUtf8(std::string_view utf8) { return text::Utf8ToAnsiSecret(utf8); }

std::optional<KeyTextProblem> CheckKeyText(std::string_view keyText, bool mayBeEmpty) {
  if (keyText.empty() && !mayBeEmpty) return KeyTextProblem::kEmpty;
  if (keyText.size() > kMaxKeyTextBytes) return KeyTextProblem::kTooLong;
  if (keyText.find('\0') != std::string_view::npos) return KeyTextProblem::kZeroByte;
  return std::nullopt;
}

// ---- Lifecycle ---------------------------------------------------------------------

PswDatabase::~PswDatabase() { DropRecords(); }

void PswDatabase::SetSaveGuard(SaveGuard guard, std::chrono::milliseconds lockWait) noexcept {
  saveGuard_ = guard;
  lockWait_ = lockWait;
  if (guard != SaveGuard::kNone && IsOpen() && !identity_) {
    try {
      identity_ = fs::ReadFileIdentity(path_);
    } catch (const std::bad_alloc&) {
    }
  }
}

int PswDatabase::LockForGuard(fs::FileLock& lock) const {
  if (saveGuard_ != SaveGuard::kLockedUnchangedFile) return database_message::kNone;
  switch (lock.Acquire(path_, lockWait_)) {
    case fs::FileLock::Result::kBusy:
      return database_message::kFileBusy;
    case fs::FileLock::Result::kRefused:
      return database_message::kLockRefused;
    default:
      return database_message::kNone;
  }
}

int PswDatabase::SaveDatabase() {
  if (!IsOpen()) return database_message::kNoFileName;
  fs::FileLock lock;
  if (const int message = LockForGuard(lock); message != database_message::kNone) return message;
  if (saveGuard_ != SaveGuard::kNone && identity_) {
    switch (fs::CompareWithFile(path_, *identity_)) {
      case fs::FileComparison::kSame:
        break;
      case fs::FileComparison::kChanged:
        // A file that is gone holds no other program's change: the lists are written
        // to the path again (also after a save that failed because its folder was gone).
        if (struct stat st{}; ::stat(path_.c_str(), &st) == 0 || errno != ENOENT)
          return database_message::kChangedOnDisk;
        break;
      case fs::FileComparison::kFailed:
        return database_message::kFileFailed;
    }
  }
  int result = CPswSerializer::kNoMemory;
  fs::FileIdentity written;
  const bool recordIdentity = saveGuard_ != SaveGuard::kNone;
  try {
    if (format_ == DatabaseFormat::kFormat2) {
      result = SaveFormat2(recordIdentity ? &written : nullptr);
    } else {
      result = CPswSerializer::Save(keyText_, path_, categories_, recordIdentity ? &written : nullptr);
    }
  } catch (const std::bad_alloc&) {
  }
  // After a failed save the file is the version it was (or, written in place, one
  // that nobody made): the identity stays, so nothing is taken for this version.
  if (result == CPswSerializer::kOk) {
    identity_ = recordIdentity ? std::optional(written) : std::nullopt;
    fileKeyText_ = keyText_;
  }
  return MessageForResult(result);
}

int PswDatabase::SaveFormat2(fs::FileIdentity* written) {
  if (!vaultKey_) vaultKey_ = std::make_unique<vault::DerivedKey>();
  const vault::KdfParams cost = KeyCost();
  // The key is derived again only for a new password or cost: a new salt then.
  if (!vaultKey_->Fits(keyText_) || vaultKey_->Kdf() != cost) {
    if (const int derived = vaultKey_->DeriveNew(keyText_, cost); derived != vault::kFileOk) return derived;
  }
  vault::StampMissing(info_, categories_, vault::NowMilliseconds());
  const int result = vault::SaveFile(*vaultKey_, info_, categories_, path_, written);
  if (result == vault::kFileOk) keyCost_ = cost;
  return result;
}

int PswDatabase::LoadDatabase() {
  if (!IsOpen()) return database_message::kNoFileName;
  return LoadWith(keyText_);
}

int PswDatabase::LoadWith(const SecureString& keyText) {
  auto arena = std::make_unique<RecordArena>();
  CategoryList read(ListAllocator<CategoryRecord>(arena->Texts()));
  // The save guard compares the file with the identity of the version read, its
  // digest taken on another thread while this one decrypts the file and makes the
  // records.
  std::future<std::optional<fs::FileIdentity>> seen;
  if (saveGuard_ != SaveGuard::kNone) {
    try {
      seen = std::async(std::launch::async, fs::ReadFileIdentity, path_);
    } catch (const std::system_error&) {  // no thread to be had: taken after the reading
      seen = std::async(std::launch::deferred, fs::ReadFileIdentity, path_);
    }
  }
  struct stat status {};
  const DatabaseFormat format = FormatOfFile(path_);
  vault::DatabaseInfo info;
  int result = CPswSerializer::kNoMemory;
  if (format == DatabaseFormat::kFormat2) {
    if (!vaultKey_) vaultKey_ = std::make_unique<vault::DerivedKey>();
    result = vault::LoadFile(keyText, path_, *vaultKey_, info, read, *arena, &status);
  } else {
    result = CPswSerializer::Load(keyText, path_, read, *arena, &status);
  }
  std::optional<fs::FileIdentity> identity = IdentityRead(seen, status);
  // With bad data the lists hold what was read before the failing check: records
  // that a wrong key may have made out of noise. They are dropped, never offered.
  if (result != CPswSerializer::kOk) return MessageForResult(result);
  DropRecords();
  categories_ = std::move(read);  // nodes, their source and all
  arena_ = std::move(arena);
  format_ = format;
  info_ = std::move(info);
  if (format == DatabaseFormat::kFormat2) {
    keyCost_ = vaultKey_->Kdf();
  } else {
    keyCost_.reset();
    vaultKey_.reset();
  }
  identity_ = std::move(identity);
  if (&keyText != &fileKeyText_) fileKeyText_ = keyText;
  return database_message::kNone;
}

int PswDatabase::Reload() {
  if (!IsOpen()) return database_message::kNoFileName;
  fs::FileLock lock;
  if (const int message = LockForGuard(lock); message != database_message::kNone) return message;
  // The file is read with the key text of the version last read or written: a
  // re-key whose save did not get through has not reached it.
  const int message = LoadWith(identity_ ? fileKeyText_ : keyText_);
  const bool undecipherable = message == database_message::kBadData || message == database_message::kCipherFailed ||
                              message == database_message::kWrongPasswordOrChanged;
  return undecipherable ? database_message::kNoLongerOpens : message;
}

int PswDatabase::Create(std::string path, SecureString keyText, DatabaseFormat format) {
  Close();
  path_ = std::move(path);
  keyText_ = std::move(keyText);
  format_ = format;
  return SaveDatabase();
}

int PswDatabase::Open(std::string path, SecureString keyText) {
  Close();
  path_ = std::move(path);
  keyText_ = std::move(keyText);
  const int message = LoadDatabase();
  if (message != database_message::kNone) Close();
  return message;
}

void PswDatabase::Close() noexcept {
  const bool hadRecords = !categories_.empty();
  DropRecords();
  path_.clear();
  WipeString(keyText_);
  WipeString(fileKeyText_);
  identity_.reset();
  format_ = DatabaseFormat::kFormat1;
  vaultKey_.reset();
  keyCost_.reset();
  info_ = vault::DatabaseInfo();
  // A large database leaves hundreds of thousands of small freed blocks behind; give
  // the pages back to the system rather than keep them for the life of the process.
  if (hadRecords) ::malloc_trim(0);
}

int PswDatabase::EditBrowserTrust(const std::function<void(vault::BrowserTrust&)>& edit) {
  if (!IsOpen()) return database_message::kNoDatabaseOpen;
  if (format_ != DatabaseFormat::kFormat2) throw std::invalid_argument("a first-format file keeps no browser trust");
  vault::BrowserTrust trust = info_.trust;
  edit(trust);
  info_.trust = std::move(trust);
  return SaveDatabase();
}

int PswDatabase::ChangePassword(SecureString newKeyText) {
  if (!IsOpen()) return database_message::kNoDatabaseOpen;
  keyText_ = std::move(newKeyText);
  return SaveDatabase();
}

void PswDatabase::SetNewKeyCost(const vault::KdfParams& cost) {
  if (vault::CheckKdf(cost) != vault::KdfCheck::kOk) throw std::invalid_argument("key cost out of range");
  newKeyCost_ = cost;
}

int PswDatabase::ChangeKeyCost(const vault::KdfParams& cost) {
  if (!IsOpen()) return database_message::kNoDatabaseOpen;
  if (format_ != DatabaseFormat::kFormat2 || vault::CheckKdf(cost) != vault::KdfCheck::kOk)
    throw std::invalid_argument("no key cost for this database");
  const std::optional<vault::KdfParams> before = keyCost_;
  keyCost_ = cost;
  const int message = SaveDatabase();
  if (message != database_message::kNone) keyCost_ = before;
  return message;
}

int PswDatabase::ChangeFormat(DatabaseFormat format) {
  if (!IsOpen()) return database_message::kNoDatabaseOpen;
  if (format == format_) return database_message::kNone;
  if (!RecordsOver(LimitsOf(format)).empty()) throw std::invalid_argument("records over the format's limits");
  const DatabaseFormat before = format_;
  format_ = format;
  if (format == DatabaseFormat::kFormat2) keyCost_.reset();  // a new key of the cost for new keys
  const int message = SaveDatabase();
  if (message != database_message::kNone) format_ = before;
  return message;
}

std::vector<OverLimit> PswDatabase::RecordsOver(const RecordLimits& limits) const {
  std::vector<OverLimit> over;
  for (const CategoryRecord& c : categories_) {
    if (CheckCategoryName(c.name, limits)) over.push_back({&c, nullptr, RecordField::kCategoryName});
    for (const AccountRecord& a : c.accounts) {
      if (const auto problem = CheckAccountTexts(a, limits)) over.push_back({&c, &a, problem->field});
    }
  }
  return over;
}

void PswDatabase::DropRecords() noexcept {
  if (arena_) arena_->BeginTeardown();
  categories_ = CategoryList();  // emptied, and its nodes' source goes with the arena
  arena_.reset();
}

TextAllocator PswDatabase::RecordTexts() {
  if (!arena_) {
    arena_ = std::make_unique<RecordArena>();
    // Lists without an arena are empty (DropRecords): their nodes come from it now.
    categories_ = CategoryList(ListAllocator<CategoryRecord>(arena_->Texts()));
  }
  return arena_->Texts();
}

// ---- Editing -----------------------------------------------------------------------

// A change to a record, its place among its neighbours included, is dated, and the
// version it was made on is noted among the record's older versions: a merge with
// another copy then tells a change made here alone from changes made on both sides.
template <class Record>
void PswDatabase::NoteChange(Record& record, std::uint64_t olderTag) {
  if (format_ == DatabaseFormat::kFormat2 && record.stamp.HasId())
    vault::NoteChangeFrom(record.kept, olderTag, record.stamp);
  // Later than the version it replaces, also within one millisecond.
  record.stamp.changed = std::max(vault::NowMilliseconds(), record.stamp.changed + 1);
}

// A deleted record of a second-format file leaves a mark, so that a copy of the
// file that still holds it loses it too when the two are merged.
template <class Record>
void PswDatabase::MarkDeleted(const Record& record, std::uint64_t olderTag, std::int64_t now) {
  if (format_ == DatabaseFormat::kFormat2) vault::MarkDeleted(info_, record.stamp, record.kept, olderTag, now);
}

Added<CategoryRecord> PswDatabase::AddCategory(std::string_view name) {
  ThrowIfRefused(CheckCategoryName(name, Limits()));
  const std::int32_t sequence = NextSequence(categories_);
  CategoryRecord& category = categories_.emplace_back(RecordTexts());
  category.sequence = sequence;
  category.name.assign(name);
  return {&category, SaveDatabase()};
}

Added<AccountRecord> PswDatabase::AddAccount(const CategoryRecord& category, const AccountTexts& texts) {
  CategoryRecord& target = *LocateIn(categories_, category);
  ThrowIfRefused(CheckAccountTexts(texts, Limits()));
  AccountRecord record(RecordTexts());
  AssignAccountTexts(record, texts);
  record.sequence = NextSequence(target.accounts);
  AccountRecord& added = target.accounts.emplace_back(std::move(record));
  return {&added, SaveDatabase()};
}

int PswDatabase::RenameCategory(const CategoryRecord& category, std::string_view name) {
  CategoryRecord& target = *LocateIn(categories_, category);
  ThrowIfRefused(CheckCategoryName(name, Limits()));
  if (target.name != name) NoteChange(target, vault::kOlderCategoryField);
  target.name.assign(name);
  return SaveDatabase();
}

int PswDatabase::EditAccount(const CategoryRecord& category, const AccountRecord& account, const AccountTexts& texts) {
  CategoryRecord& owner = *LocateIn(categories_, category);
  AccountRecord& target = *LocateIn(owner.accounts, account);
  ThrowIfRefused(CheckAccountTexts(texts, Limits()));
  RecordHistory(owner, target);
  if (!SameAccountTexts(target, texts)) NoteChange(target, vault::kOlderAccountField);
  AssignAccountTexts(target, texts);
  return SaveDatabase();
}

int PswDatabase::DeleteCategory(const CategoryRecord& category) {
  const auto it = LocateIn(categories_, category);
  const std::int64_t now = vault::NowMilliseconds();
  for (const AccountRecord& account : it->accounts) {
    RecordHistory(*it, account);
    MarkDeleted(account, vault::kOlderAccountField, now);
  }
  MarkDeleted(*it, vault::kOlderCategoryField, now);
  categories_.erase(it);
  return SaveDatabase();
}

AccountDeleted PswDatabase::DeleteAccount(const CategoryRecord& category, const AccountRecord& account) {
  CategoryRecord& owner = *LocateIn(categories_, category);
  const auto it = LocateIn(owner.accounts, account);
  RecordHistory(owner, *it);
  MarkDeleted(*it, vault::kOlderAccountField, vault::NowMilliseconds());
  const AccountRecord* nextSelection = nullptr;
  if (std::next(it) != owner.accounts.end()) {
    nextSelection = &*std::next(it);
  } else if (it != owner.accounts.begin()) {
    nextSelection = &*std::prev(it);
  }
  owner.accounts.erase(it);
  return {nextSelection, SaveDatabase()};
}

Moved<AccountRecord> PswDatabase::MoveAccount(const CategoryRecord& category, const AccountRecord& account,
                                              MoveDirection direction) {
  auto& accounts = LocateIn(categories_, category)->accounts;
  const auto moved = LocateIn(accounts, account);
  const auto other = ExchangeWithNeighbour(accounts, moved, direction);
  if (other == accounts.end()) return {};
  NoteChange(*moved, vault::kOlderAccountField);
  return {true, &*other, SaveDatabase()};
}

Moved<CategoryRecord> PswDatabase::MoveCategory(const CategoryRecord& category, MoveDirection direction) {
  const auto moved = LocateIn(categories_, category);
  const auto other = ExchangeWithNeighbour(categories_, moved, direction);
  if (other == categories_.end()) return {};
  NoteChange(*moved, vault::kOlderCategoryField);
  return {true, &*other, SaveDatabase()};
}

Added<AccountRecord> PswDatabase::PasteAccount(const AccountRecord& source, const CategoryRecord& target) {
  CategoryRecord& owner = *LocateIn(categories_, target);
  AccountRecord copy(RecordTexts());
  AssignAccountTexts(copy, source);
  copy.sequence = NextSequence(owner.accounts);
  AccountRecord& added = owner.accounts.emplace_back(std::move(copy));
  return {&added, SaveDatabase()};
}

Added<CategoryRecord> PswDatabase::PasteCategory(const CategoryRecord& source) {
  const CategoryRecord& original = *LocateIn(categories_, source);
  CategoryRecord copy(RecordTexts());
  copy.name = original.name;
  copy.sequence = NextSequence(categories_);
  for (const AccountRecord& account : original.accounts) {
    AccountRecord& duplicate = copy.accounts.emplace_back(RecordTexts());
    AssignAccountTexts(duplicate, account);
    duplicate.sequence = account.sequence;
  }
  CategoryRecord& added = categories_.emplace_back(std::move(copy));
  return {&added, SaveDatabase()};
}

// ---- Search ------------------------------------------------------------------------

std::optional<SearchHit> PswDatabase::FindAccount(std::string_view text, SearchMode mode,
                                                  const CategoryRecord* selectedCategory,
                                                  const AccountRecord* selectedAccount) const {
  if (text.empty() || categories_.empty()) return std::nullopt;
  const text::FoldedText needle = text::CaseFolded(text);

  const bool fromSelection = mode != SearchMode::kFromStart && selectedCategory != nullptr;
  const auto category = fromSelection ? LocateIn(categories_, *selectedCategory) : categories_.cbegin();

  if (mode != SearchMode::kPrevious) {
    auto account = category->accounts.cbegin();
    if (fromSelection && selectedAccount != nullptr) {
      account = std::next(LocateIn(category->accounts, *selectedAccount));
    }
    const auto accounts = [](const CategoryRecord& c, bool end) {
      return end ? c.accounts.cend() : c.accounts.cbegin();
    };
    return Scan(category, categories_.cend(), account, accounts, needle);
  }

  // Backwards: reverse iterators; the one made from an iterator points at the
  // element before it.
  const auto reverseCategory = fromSelection ? std::make_reverse_iterator(std::next(category)) : categories_.crbegin();
  auto account = reverseCategory->accounts.crbegin();
  if (fromSelection && selectedAccount != nullptr) {
    account = std::make_reverse_iterator(LocateIn(category->accounts, *selectedAccount));
  }
  const auto accounts = [](const CategoryRecord& c, bool end) {
    return end ? c.accounts.crend() : c.accounts.crbegin();
  };
  return Scan(reverseCategory, categories_.crend(), account, accounts, needle);
}

const CategoryRecord* PswDatabase::FindCategoryByName(std::string_view name) const {
  for (const CategoryRecord& category : categories_) {
    if (std::string_view(category.name) == name) return &category;
  }
  return nullptr;
}

const AccountRecord* PswDatabase::FindAccountByName(const CategoryRecord& category, std::string_view name) {
  for (const AccountRecord& account : category.accounts) {
    if (std::string_view(account.name) == name) return &account;
  }
  return nullptr;
}

// ---- Edit history ------------------------------------------------------------------

void PswDatabase::RecordHistory(const CategoryRecord& category, const AccountRecord& account) {
  if (!recordHistory_) return;
  HistoryEntry entry;
  AssignAccountTexts(entry, account);
  entry.sequence = account.sequence;
  entry.treeItem = account.treeItem;
  entry.categoryName = category.name;
  history_.push_front(std::move(entry));
}

SecureString PswDatabase::HistoryText() const {
  SecureString out;
  int n = 0;
  for (const HistoryEntry& entry : history_) {
    if (n != 0) out += "\r\n";
    out += "(";
    out += std::to_string(++n);
    out += ")";
    for (const SecureString* field :
         {&entry.categoryName, &entry.name, &entry.account, &entry.password, &entry.url, &entry.remark}) {
      out += "[";
      out += *field;
      out += "]";
    }
  }
  return out;
}

}  // namespace quillet
