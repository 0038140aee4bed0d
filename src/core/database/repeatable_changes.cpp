/*
 * Builds each editing operation as a DatabaseChange closure that owns moved-in copies of its
 * places and texts and, each time it runs on a PswDatabase, looks its records up again before
 * acting. Category places go through Find on the database, and account places through FindAccount,
 * which chains the two lookups. A closure returns nullopt as soon as a lookup fails; otherwise it
 * returns the int the database operation gives, read from its .message field where the operation
 * returns a result struct. The closures keep nothing between runs, so one change can run again
 * after every reload.
 */
#include "database/repeatable_changes.h"

#include <optional>
#include <utility>

namespace quillet::repeatable {
namespace {

// The account at `place`, with its category; nullopt when either is gone.
struct FoundAccount {
  const CategoryRecord* category;
  const AccountRecord* account;
};
// The category is looked up first because the account is found within it. Both pointers point into
// the lists as they are now, so they serve only the run that looked them up.
std::optional<FoundAccount> FindAccount(const PswDatabase& db, const AccountPlace& place) {
  const CategoryRecord* category = Find(db, place.category);
  if (category == nullptr) return std::nullopt;
  const AccountRecord* account = Find(*category, place);
  if (account == nullptr) return std::nullopt;
  return FoundAccount{category, account};
}

}  // namespace

DatabaseChange AddCategory(SecureString name) {
  // Needs no record, so this change is never refused.
  return [name = std::move(name)](PswDatabase& db) -> std::optional<int> { return db.AddCategory(name).message; };
}

DatabaseChange AddAccount(CategoryPlace place, AccountTexts texts) {
  return [place = std::move(place), texts = std::move(texts)](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, place);
    // The target category alone decides refusal; the texts are not checked here.
    if (category == nullptr) return std::nullopt;
    return db.AddAccount(*category, texts).message;
  };
}

DatabaseChange RenameCategory(CategoryPlace place, SecureString name) {
  return [place = std::move(place), name = std::move(name)](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, place);
    if (category == nullptr) return std::nullopt;
    // RenameCategory gives its message directly, not in a result struct.
    return db.RenameCategory(*category, name);
  };
}

DatabaseChange EditAccount(AccountPlace place, AccountTexts texts) {
  return [place = std::move(place), texts = std::move(texts)](PswDatabase& db) -> std::optional<int> {
    const std::optional<FoundAccount> found = FindAccount(db, place);
    // Refused when either the category or the account inside it is gone.
    if (!found) return std::nullopt;
    return db.EditAccount(*found->category, *found->account, texts);
  };
}

DatabaseChange DeleteCategory(CategoryPlace place) {
  return [place = std::move(place)](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, place);
    if (category == nullptr) return std::nullopt;
    // Gives the int from DeleteCategory directly.
    return db.DeleteCategory(*category);
  };
}

DatabaseChange DeleteAccount(AccountPlace place) {
  return [place = std::move(place)](PswDatabase& db) -> std::optional<int> {
    const std::optional<FoundAccount> found = FindAccount(db, place);
    if (!found) return std::nullopt;
    return db.DeleteAccount(*found->category, *found->account).message;
  };
}

DatabaseChange MoveAccount(AccountPlace place, MoveDirection direction) {
  return [place = std::move(place), direction](PswDatabase& db) -> std::optional<int> {
    const std::optional<FoundAccount> found = FindAccount(db, place);
    if (!found) return std::nullopt;
    const Moved<AccountRecord> moved = db.MoveAccount(*found->category, *found->account, direction);
    // moved.message is used only when something moved; a move that changed nothing is followed by
    // an explicit SaveDatabase, so the result is a save's message either way.
    return moved.moved ? moved.message : db.SaveDatabase();
  };
}

DatabaseChange MoveCategory(CategoryPlace place, MoveDirection direction) {
  return [place = std::move(place), direction](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, place);
    if (category == nullptr) return std::nullopt;
    const Moved<CategoryRecord> moved = db.MoveCategory(*category, direction);
    // Same rule as MoveAccount: an unmoved category still ends in SaveDatabase.
    return moved.moved ? moved.message : db.SaveDatabase();
  };
}

DatabaseChange PasteAccount(AccountPlace source, CategoryPlace target) {
  return [source = std::move(source), target = std::move(target)](PswDatabase& db) -> std::optional<int> {
    const std::optional<FoundAccount> found = FindAccount(db, source);
    const CategoryRecord* into = Find(db, target);
    // Both places are looked up before either is checked; a missing source or a missing target
    // refuses the paste.
    if (!found || into == nullptr) return std::nullopt;
    return db.PasteAccount(*found->account, *into).message;
  };
}

DatabaseChange PasteCategory(CategoryPlace source) {
  return [source = std::move(source)](PswDatabase& db) -> std::optional<int> {
    const CategoryRecord* category = Find(db, source);
    if (category == nullptr) return std::nullopt;
    // Refused only when the source category is gone.
    return db.PasteCategory(*category).message;
  };
}

DatabaseChange ChangePassword(SecureString keyText) {
  // Like AddCategory, touches no record and is never refused.
  return [keyText = std::move(keyText)](PswDatabase& db) -> std::optional<int> { return db.ChangePassword(keyText); };
}

}  // namespace quillet::repeatable
