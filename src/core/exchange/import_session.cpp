#include "exchange/import_session.h"

#include <algorithm>
#include <optional>

namespace quillet::exchange {
namespace {

constexpr std::string_view kSuffix = "_NEW";

bool SameContent(const AccountTexts& a, const AccountTexts& b) {
  return a.account == b.account && a.password == b.password && a.url == b.url && a.remark == b.remark;
}

NotTakenReason ReasonFor(const TextProblem& problem) {
  switch (problem.kind) {
    case TextProblem::kEmpty:
      return problem.field == RecordField::kCategoryName ? NotTakenReason::kNoCategory : NotTakenReason::kEmptyName;
    case TextProblem::kTooLong:
      return NotTakenReason::kTooLong;
    default:
      return NotTakenReason::kBadText;
  }
}

}  // namespace

ImportSession::CategoryIndex ImportSession::MakeIndex(CategoryRecord& category) {
  CategoryIndex index;
  index.category = &category;
  return index;
}

std::size_t ImportReport::NotTakenTotal() const noexcept {
  std::size_t total = 0;
  for (const std::size_t n : notTaken) total += n;
  return total;
}

ImportSession::ImportSession(PswDatabase& db)
    : db_(db), categories_(db.categories_), categoriesBefore_(db.categories_.size()) {}

ImportSession::~ImportSession() {
  if (!committed_) RollBack();
}

void ImportSession::NotTaken(NotTakenReason reason) { ++report_.notTaken[static_cast<int>(reason)]; }

ImportSession::CategoryIndex& ImportSession::IndexFor(std::string_view name) {
  if (!indexed_) {
    for (CategoryRecord& category : categories_) index_.try_emplace(category.name, MakeIndex(category));
    indexed_ = true;
  }
  const auto it = index_.find(name);
  return it == index_.end() ? AppendCategory(name) : it->second;
}

ImportSession::CategoryIndex& ImportSession::AppendCategory(std::string_view name) {
  const std::int32_t sequence = categories_.empty() ? 1 : categories_.back().sequence + 1;
  CategoryRecord& category = categories_.emplace_back(db_.RecordTexts());
  category.sequence = sequence;
  category.name.assign(name);
  CategoryIndex& index = index_.try_emplace(category.name, MakeIndex(category)).first->second;
  index.accountsIndexed = true;  // a new category has no accounts to index
  return index;
}

void ImportSession::IndexAccounts(CategoryIndex& index) {
  if (index.accountsIndexed) return;
  index.accountsBefore = index.category->accounts.size();
  for (const AccountRecord& account : index.category->accounts) index.accounts[account.name].push_back(&account);
  index.accountsIndexed = true;
}

MergeResult ImportSession::MergeAccount(std::string_view category, const AccountTexts& texts) {
  if (category.empty()) {
    NotTaken(NotTakenReason::kNoCategory);
    return MergeResult::kNotTaken;
  }
  std::optional<TextProblem> problem = CheckCategoryName(category, db_.Limits());
  if (!problem) problem = CheckAccountTexts(texts, db_.Limits());
  if (problem) {
    NotTaken(ReasonFor(*problem));
    return MergeResult::kNotTaken;
  }

  CategoryIndex& index = IndexFor(category);
  IndexAccounts(index);
  SecureString name(texts.name);
  bool suffixed = false;
  while (true) {
    const auto found = index.accounts.find(name);
    if (found == index.accounts.end()) break;
    const auto& sameName = found->second;
    if (std::any_of(sameName.begin(), sameName.end(),
                    [&texts](const AccountRecord* a) { return SameContent(*a, texts); })) {
      ++report_.identical;
      return MergeResult::kIdentical;
    }
    name += kSuffix;
    suffixed = true;
    if (name.size() > db_.Limits().name) {
      NotTaken(NotTakenReason::kSuffixTooLong);
      return MergeResult::kNotTaken;
    }
  }

  AccountList& accounts = index.category->accounts;
  AccountRecord record(db_.RecordTexts());
  static_cast<AccountTexts&>(record) = texts;
  record.name = std::move(name);
  record.sequence = accounts.empty() ? 1 : accounts.back().sequence + 1;
  AccountRecord& added = accounts.emplace_back(std::move(record));
  index.accounts[added.name].push_back(&added);
  report_.lastAdded = &added;
  if (!suffixed) {
    ++report_.added;
    return MergeResult::kAdded;
  }
  ++report_.suffixed;
  auto& list = report_.suffixedCategories;
  if (std::find(list.begin(), list.end(), index.category->name) == list.end()) list.push_back(index.category->name);
  return MergeResult::kAddedSuffixed;
}

void ImportSession::MergeAll(const ParsedFile& file) {
  for (const ImportEntry& entry : file.entries) MergeAccount(entry.category, entry.texts);
  report_.notTaken[static_cast<int>(NotTakenReason::kIncomplete)] += file.incomplete;
  report_.notTaken[static_cast<int>(NotTakenReason::kTooLong)] += file.tooLong;
  report_.folderTooLong += file.folderTooLong;
  report_.history += file.history;
  report_.recycled += file.recycled;
}

int ImportSession::Commit() {
  committed_ = true;
  if (report_.AddedTotal() == 0) return database_message::kNone;
  const int message = db_.SaveDatabase();
  if (message != database_message::kNone) RollBack();
  return message;
}

void ImportSession::RollBack() noexcept {
  for (auto& [name, index] : index_) {
    (void)name;
    if (index.category == nullptr || !index.accountsIndexed) continue;
    auto& accounts = index.category->accounts;
    while (accounts.size() > index.accountsBefore) accounts.pop_back();
  }
  index_.clear();
  while (categories_.size() > categoriesBefore_) categories_.pop_back();
  report_.lastAdded = nullptr;
}

}  // namespace quillet::exchange
