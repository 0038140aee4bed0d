/*
 * Builds undo and redo steps for edits to the open database and keeps them on two bounded stacks.
 * Renames, edits and moves become pairs of repeatable changes addressed by place. Deletions and
 * appends keep copies of the records in wiped strings, and this file's helpers put them back or
 * remove them through UndoLists. A caller takes SizesOf before an appending change and passes it
 * to Appended after it. Steps move from one stack to the other only through TakeUndo with Undone,
 * or TakeRedo with Redone.
 */
#include "database/edit_undo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "database/repeatable_changes.h"

namespace quillet {

// The lists of a database as taking a change back needs them: records put back at
// their old place, and records appended by a change removed again in one save.
class UndoLists {
 public:
  // Hands out the database's own category list, so a step can insert a record at a chosen place or
  // erase it directly; each step then calls SaveDatabase itself.
  static CategoryList& Categories(PswDatabase& db) { return db.categories_; }
  // The text source for new records; the database creates its arena here when it has none.
  static TextAllocator Texts(PswDatabase& db) { return db.RecordTexts(); }
};

namespace {

// Texts and sequence number of an account, in wiped strings outside the lists.
struct KeptAccount {
  AccountTexts texts;
  std::int32_t sequence = 0;
};
using KeptAccounts = std::vector<KeptAccount, WipingAllocator<KeptAccount>>;

KeptAccount Keep(const AccountRecord& account) {
  // A copy of a text of the lists is the heap's, never the arena's.
  return {static_cast<const AccountTexts&>(account), account.sequence};
}

// Turns a const pointer found by lookup into an iterator of the list by comparing addresses. It
// gives list.end() when the record is not there, so callers pass only records they have just found
// in that list.
template <class List, class Record>
typename List::iterator Mutable(List& list, const Record* record) {
  auto it = list.begin();
  while (it != list.end() && &*it != record) ++it;
  return it;
}

template <class Record>
std::int32_t NextSequence(const RecordList<Record>& list) {
  // One more than the last record's sequence, or 1 for an empty list: a list whose last record has
  // sequence 7 gives 8.
  return list.empty() ? 1 : list.back().sequence + 1;
}

// Puts an account into `category` before `position`.
AccountRecord& PutAccount(PswDatabase& db, CategoryRecord& category, AccountList::iterator position,
                          const AccountTexts& texts, std::int32_t sequence) {
  AccountRecord& record = *category.accounts.emplace(position, UndoLists::Texts(db));
  AssignAccountTexts(record, texts);
  record.sequence = sequence;
  return record;
}

CategoryRecord& PutCategory(PswDatabase& db, CategoryList::iterator position, const SecureString& name,
                            std::int32_t sequence, const KeptAccounts& accounts) {
  CategoryRecord& record = *UndoLists::Categories(db).emplace(position, UndoLists::Texts(db));
  record.name.assign(name);
  record.sequence = sequence;
  // Accounts go back in the kept order with their kept sequences, so a category that is put back
  // matches the one taken away.
  for (const KeptAccount& account : accounts)
    PutAccount(db, record, record.accounts.end(), account.texts, account.sequence);
  return record;
}

// The records one change appended.
struct AppendedRecords {
  struct Account {
    AccountPlace place;
    KeptAccount kept;
  };
  struct Category {
    CategoryPlace place;
    std::int32_t sequence = 0;
    KeptAccounts accounts;
  };
  // Holds only accounts added to categories that existed before; the accounts of new categories
  // are kept inside their Category entry.
  std::vector<Account, WipingAllocator<Account>> accounts;
  std::vector<Category, WipingAllocator<Category>> categories;
};

// Removes the appended records, all or none.
std::optional<int> RemoveAppended(PswDatabase& db, const AppendedRecords& appended) {
  CategoryList& categories = UndoLists::Categories(db);
  // Every record is found and checked before the lists change, so a refusal leaves the database
  // untouched.
  std::vector<std::pair<CategoryRecord*, AccountList::iterator>> accounts;
  for (const AppendedRecords::Account& each : appended.accounts) {
    const CategoryRecord* category = Find(db, each.place.category);
    const AccountRecord* account = category != nullptr ? Find(*category, each.place) : nullptr;
    if (account == nullptr) return std::nullopt;
    CategoryRecord& owner = *Mutable(categories, category);
    const auto it = Mutable(owner.accounts, account);
    if (std::any_of(accounts.begin(), accounts.end(), [&](const auto& found) { return &*found.second == account; }))
      return std::nullopt;
    accounts.emplace_back(&owner, it);
  }
  std::vector<CategoryList::iterator> added;
  for (const AppendedRecords::Category& each : appended.categories) {
    const CategoryRecord* category = Find(db, each.place);
    // A category that has since received accounts from elsewhere is not taken away.
    if (category == nullptr || category->accounts.size() != each.accounts.size()) return std::nullopt;
    const auto it = Mutable(categories, category);
    if (std::find(added.begin(), added.end(), it) != added.end()) return std::nullopt;
    added.push_back(it);
  }
  for (const auto& [owner, it] : accounts) owner->accounts.erase(it);
  for (const auto it : added) categories.erase(it);
  // One save covers the whole removal, and its message is the step's result.
  return db.SaveDatabase();
}

// Appends the records again: accounts to their categories, which must be there, and
// the new categories at the end.
std::optional<int> AppendAgain(PswDatabase& db, const AppendedRecords& appended) {
  CategoryList& categories = UndoLists::Categories(db);
  // All owners are resolved before anything is appended, so a missing category refuses the step
  // with the lists unchanged.
  std::vector<CategoryRecord*> owners;
  for (const AppendedRecords::Account& each : appended.accounts) {
    const CategoryRecord* category = Find(db, each.place.category);
    if (category == nullptr) return std::nullopt;
    owners.push_back(&*Mutable(categories, category));
  }
  for (std::size_t i = 0; i < owners.size(); ++i) {
    // Each account gets the next sequence of its category, not the kept one, as a fresh append
    // would; only the accounts of new categories keep their sequences.
    PutAccount(db, *owners[i], owners[i]->accounts.end(), appended.accounts[i].kept.texts,
               NextSequence(owners[i]->accounts));
  }
  for (const AppendedRecords::Category& each : appended.categories)
    PutCategory(db, categories.end(), each.place.name, NextSequence(categories), each.accounts);
  return db.SaveDatabase();
}

AccountPlace Shifted(AccountPlace place, MoveDirection direction) {
  // This is the place after one move in that direction: index 3 moved up is at 2, and moved down
  // it is at 4.
  place.index = direction == MoveDirection::kUp ? place.index - 1 : place.index + 1;
  return place;
}

CategoryPlace Shifted(CategoryPlace place, MoveDirection direction) {
  place.index = direction == MoveDirection::kUp ? place.index - 1 : place.index + 1;
  return place;
}

MoveDirection Opposite(MoveDirection direction) {
  return direction == MoveDirection::kUp ? MoveDirection::kDown : MoveDirection::kUp;
}

}  // namespace

// ---- The two stacks ------------------------------------------------------------------

void EditUndo::Record(EditStep step) {
  // A new change makes the steps that were taken back unreachable.
  redo_.clear();
  undo_.push_back(std::move(step));
  // Beyond kMaxSteps the oldest step, at the front, is dropped.
  if (undo_.size() > kMaxSteps) undo_.pop_front();
}

EditStep EditUndo::TakeUndo() {
  // Call this only when CanUndo is true, because back() of an empty deque is undefined; TakeRedo
  // needs CanRedo in the same way.
  EditStep step = std::move(undo_.back());
  undo_.pop_back();
  return step;
}

EditStep EditUndo::TakeRedo() {
  EditStep step = std::move(redo_.back());
  redo_.pop_back();
  return step;
}

void EditUndo::Undone(EditStep step) { redo_.push_back(std::move(step)); }

// Unlike Record, making a step again leaves the redo stack as it is, so later steps can still be
// made again.
void EditUndo::Redone(EditStep step) {
  undo_.push_back(std::move(step));
  if (undo_.size() > kMaxSteps) undo_.pop_front();
}

void EditUndo::Clear() noexcept {
  undo_.clear();
  redo_.clear();
}

ListSizes SizesOf(const PswDatabase& db) {
  ListSizes sizes;
  // Holds one count per category in list order, and the vector's length is the category count that
  // Appended compares against.
  for (const CategoryRecord& category : db.Categories()) sizes.accounts.push_back(category.accounts.size());
  return sizes;
}

// ---- The steps -----------------------------------------------------------------------------

namespace edit_steps {

// Categories at an index below the old count are old ones, and only their accounts past the old
// count are kept; later categories are new and kept whole. With counts {2, 0} before and {3, 1, 2}
// after, it keeps account 2 of the first category, account 0 of the second, and the third category
// with both accounts.
EditStep Appended(const ListSizes& before, const PswDatabase& after) {
  auto appended = std::make_shared<AppendedRecords>();
  std::size_t index = 0;
  for (const CategoryRecord& category : after.Categories()) {
    if (index < before.accounts.size()) {
      const CategoryPlace place = PlaceOf(after, category);
      std::size_t at = 0;
      for (const AccountRecord& account : category.accounts) {
        if (at >= before.accounts[index]) {
          appended->accounts.push_back(
              {AccountPlace{place, SecureString(account.name.data(), account.name.size()), at}, Keep(account)});
        }
        ++at;
      }
    } else {
      AppendedRecords::Category added{PlaceOf(after, category), category.sequence, {}};
      for (const AccountRecord& account : category.accounts) added.accounts.push_back(Keep(account));
      appended->categories.push_back(std::move(added));
    }
    ++index;
  }
  // Both lambdas share one read-only copy of the records, so undo and redo work from the same
  // data.
  std::shared_ptr<const AppendedRecords> records = std::move(appended);
  return {[records](PswDatabase& db) { return RemoveAppended(db, *records); },
          [records](PswDatabase& db) { return AppendAgain(db, *records); }};
}

EditStep RenamedCategory(const CategoryPlace& before, const SecureString& newName) {
  // Undo finds the category by its new name at the old index and gives back the old name; redo
  // repeats the rename from the original place.
  return {repeatable::RenameCategory(CategoryPlace{newName, before.index}, before.name),
          repeatable::RenameCategory(before, newName)};
}

EditStep EditedAccount(const AccountPlace& before, const AccountTexts& oldTexts, const AccountTexts& newTexts) {
  // Undo finds the account by its new name at the old index and restores the old texts.
  return {repeatable::EditAccount(AccountPlace{before.category, newTexts.name, before.index}, oldTexts),
          repeatable::EditAccount(before, newTexts)};
}

EditStep DeletedAccount(const AccountPlace& before, const AccountRecord& account) {
  auto putBack = [place = before, kept = Keep(account)](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, place.category);
    if (category == nullptr) return std::nullopt;
    CategoryRecord& owner = *Mutable(UndoLists::Categories(db), category);
    // The index is clamped to the current count, so an account deleted at index 5 from a category
    // that now holds 3 goes back at the end.
    PutAccount(db, owner, std::next(owner.accounts.begin(), std::min(place.index, owner.accounts.size())), kept.texts,
               kept.sequence);
    return db.SaveDatabase();
  };
  return {std::move(putBack), repeatable::DeleteAccount(before)};
}

EditStep DeletedCategory(const CategoryPlace& before, const CategoryRecord& category) {
  KeptAccounts accounts;
  for (const AccountRecord& account : category.accounts) accounts.push_back(Keep(account));
  // This putBack looks up no other record, so it never refuses; the category returns with its
  // sequence and all its accounts.
  auto putBack = [place = before, sequence = category.sequence,
                  accounts = std::move(accounts)](PswDatabase& db) -> std::optional<int> {
    CategoryList& categories = UndoLists::Categories(db);
    PutCategory(db, std::next(categories.begin(), std::min(place.index, categories.size())), place.name, sequence,
                accounts);
    return db.SaveDatabase();
  };
  return {std::move(putBack), repeatable::DeleteCategory(before)};
}

EditStep MovedAccount(const AccountPlace& before, MoveDirection direction) {
  // Undo starts where the record is now, one place in the direction it moved, and moves it back
  // the opposite way.
  return {repeatable::MoveAccount(Shifted(before, direction), Opposite(direction)),
          repeatable::MoveAccount(before, direction)};
}

EditStep MovedCategory(const CategoryPlace& before, MoveDirection direction) {
  return {repeatable::MoveCategory(Shifted(before, direction), Opposite(direction)),
          repeatable::MoveCategory(before, direction)};
}

}  // namespace edit_steps
}  // namespace quillet
