/*
 * Merges parsed entries into the open database's category lists in memory, and saves them once on
 * Commit. MergeAccount rejects an entry whose category or texts break a limit, finds or appends
 * its category, then finds a free name by repeated "_NEW" suffixes, and records every outcome in
 * report_. The indexes are built lazily on first use, and their keys are string_views into the
 * records' own names. Each category index remembers the list size it had when first touched, and
 * categoriesBefore_ remembers the category count. RollBack pops everything back to those sizes; it
 * runs when Commit's save fails, and from the destructor when Commit was never called.
 */
#include "exchange/import_session.h"

#include <algorithm>
#include <optional>

namespace quillet::exchange {
namespace {

constexpr std::string_view kSuffix = "_NEW";

// Names are not compared, because the index lookup has already matched them; category is not
// compared either.
bool SameContent(const AccountTexts& a, const AccountTexts& b) {
  return a.account == b.account && a.password == b.password && a.url == b.url && a.remark == b.remark &&
         a.oneTimeCode == b.oneTimeCode && SameExtraFields(a.fields, b.fields);
}

// Must stay in step with ReasonFor below, which maps the same problems to counters instead of note
// kinds.
NoteKind NoteFor(const TextProblem& problem) {
  switch (problem.kind) {
    case TextProblem::kEmpty:
      return problem.field == RecordField::kCategoryName ? NoteKind::kNoCategory : NoteKind::kEmptyName;
    case TextProblem::kTooLong:
      return NoteKind::kTooLong;
    default:
      return NoteKind::kZeroByte;
  }
}

// The text of `field` among an entry's category and texts.
std::string_view FieldText(RecordField field, std::string_view category, const AccountTexts& texts) {
  switch (field) {
    case RecordField::kCategoryName:
      return category;
    case RecordField::kName:
      return texts.name;
    case RecordField::kAccount:
      return texts.account;
    case RecordField::kPassword:
      return texts.password;
    case RecordField::kUrl:
      return texts.url;
    case RecordField::kOneTimeCode:
      return texts.oneTimeCode;
    case RecordField::kFieldName:
    case RecordField::kFieldValue: {
      // The longest of them: what a limit refuses.
      std::string_view longest;
      for (const ExtraField& f : texts.fields) {
        const std::string_view t = field == RecordField::kFieldName ? f.name : f.value;
        if (t.size() > longest.size()) longest = t;
      }
      return longest;
    }
    // The remark, and any field not listed above.
    default:
      return texts.remark;
  }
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

std::string_view HostOf(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  return url.substr(0, url.find_first_of("/?#"));
}

ImportSession::CategoryIndex ImportSession::MakeIndex(CategoryRecord& category) {
  CategoryIndex index;
  index.category = &category;
  return index;
}

// Any nonzero unheld count means something the file held was left out, whatever the notes say.
bool ImportReport::AllKept() const noexcept {
  if (std::any_of(std::begin(unheld), std::end(unheld), [](std::size_t n) { return n != 0; })) return false;
  return std::all_of(notes.begin(), notes.end(), [](const ImportNote& n) { return KeptAsItWas(n.kind); });
}

std::size_t ImportReport::NotTakenTotal() const noexcept {
  std::size_t total = 0;
  for (const std::size_t n : notTaken) total += n;
  return total;
}

// categoriesBefore_ is the point RollBack trims the category list back to.
ImportSession::ImportSession(PswDatabase& db)
    : db_(db), categories_(db.categories_), categoriesBefore_(db.categories_.size()) {}

ImportSession::~ImportSession() {
  if (!committed_) RollBack();
}

void ImportSession::NotTaken(NotTakenReason reason) { ++report_.notTaken[static_cast<int>(reason)]; }

ImportNote& ImportSession::Note(NoteKind kind, std::string_view category, const AccountTexts& texts, std::size_t line) {
  ImportNote& note = report_.notes.emplace_back();
  note.kind = kind;
  note.group.assign(category);
  note.title = texts.name;
  note.line = line;
  return note;
}

// Built once over every category; try_emplace keeps the first category of a duplicated name, so
// later ones never receive accounts.
ImportSession::CategoryIndex& ImportSession::IndexFor(std::string_view name) {
  if (!indexed_) {
    for (CategoryRecord& category : categories_) index_.try_emplace(category.name, MakeIndex(category));
    indexed_ = true;
  }
  const auto it = index_.find(name);
  return it == index_.end() ? AppendCategory(name) : it->second;
}

ImportSession::CategoryIndex& ImportSession::AppendCategory(std::string_view name) {
  // One past the last category's sequence, e.g. last 7 gives 8; 1 when the list is empty.
  const std::int32_t sequence = categories_.empty() ? 1 : categories_.back().sequence + 1;
  CategoryRecord& category = categories_.emplace_back(db_.RecordTexts());
  category.sequence = sequence;
  category.name.assign(name);
  // The key views the stored category.name, so the name must be assigned before the index entry is
  // made.
  CategoryIndex& index = index_.try_emplace(category.name, MakeIndex(category)).first->second;
  index.accountsIndexed = true;  // a new category has no accounts to index
  return index;
}

void ImportSession::IndexAccounts(CategoryIndex& index) {
  if (index.accountsIndexed) return;
  // Taken on first touch only; RollBack pops this category's accounts back to this size.
  index.accountsBefore = index.category->accounts.size();
  for (const AccountRecord& account : index.category->accounts) index.accounts[account.name].push_back(&account);
  index.accountsIndexed = true;
}

MergeResult ImportSession::MergeAccount(std::string_view category, const AccountTexts& fileTexts, std::size_t line) {
  // An entry without a title is named after its URL's host, else its user name, in
  // whatever format it came.
  AccountTexts named;
  // The URL wins whenever it is non-empty. If its host comes out empty, named.name stays empty and
  // the unnamed file texts are used, which then fail the empty-name check.
  const bool naming = fileTexts.name.empty() && !(fileTexts.url.empty() && fileTexts.account.empty());
  if (naming) {
    named = fileTexts;
    named.name.assign(fileTexts.url.empty() ? std::string_view(fileTexts.account) : HostOf(fileTexts.url));
  }
  const AccountTexts& texts = naming && !named.name.empty() ? named : fileTexts;
  // Notes show the title as the file held it, empty for named entries, not the generated name.
  const auto title = [&](ImportNote& note) -> ImportNote& {
    note.title = fileTexts.name;
    return note;
  };
  if (category.empty()) {
    NotTaken(NotTakenReason::kNoCategory);
    title(Note(NoteKind::kNoCategory, category, texts, line));
    return MergeResult::kNotTaken;
  }
  // The category is checked before the texts, and only the first problem found is reported.
  std::optional<TextProblem> problem = CheckCategoryName(category, db_.Limits());
  if (!problem) problem = CheckAccountTexts(texts, db_.Limits());
  if (problem) {
    NotTaken(ReasonFor(*problem));
    ImportNote& note = title(Note(NoteFor(*problem), category, texts, line));
    note.field = problem->field;
    note.length = FieldText(problem->field, category, texts).size();
    note.limit = FieldLimit(problem->field, db_.Limits());
    return MergeResult::kNotTaken;
  }

  CategoryIndex& index = IndexFor(category);
  IndexAccounts(index);
  SecureString name(texts.name);
  bool suffixed = false;
  // E.g. "Mail" exists with other content, so "Mail_NEW" is tried, then "Mail_NEW_NEW". An
  // identical account at any of these names ends the merge as identical.
  while (true) {
    const auto found = index.accounts.find(name);
    if (found == index.accounts.end()) break;
    const auto& sameName = found->second;
    if (std::any_of(sameName.begin(), sameName.end(),
                    [&texts](const AccountRecord* a) { return SameContent(*a, texts); })) {
      ++report_.identical;
      title(Note(NoteKind::kIdentical, category, texts, line));
      return MergeResult::kIdentical;
    }
    name += kSuffix;
    suffixed = true;
    // Bytes are compared: a 29-byte name with a 32-byte limit passes "_NEW" once, then fails at
    // 33.
    if (name.size() > db_.Limits().name) {
      NotTaken(NotTakenReason::kSuffixTooLong);
      title(Note(NoteKind::kSuffixTooLong, category, texts, line)).limit = FieldLimit(RecordField::kName, db_.Limits());
      return MergeResult::kNotTaken;
    }
  }

  AccountList& accounts = index.category->accounts;
  AccountRecord record(db_.RecordTexts());
  AssignAccountTexts(record, texts);
  record.name = std::move(name);
  record.sequence = accounts.empty() ? 1 : accounts.back().sequence + 1;
  AccountRecord& added = accounts.emplace_back(std::move(record));
  // Indexing the new record lets later entries of the same file match it as identical or push past
  // it.
  index.accounts[added.name].push_back(&added);
  report_.lastAdded = &added;
  // Only true when naming produced a non-empty name (see the choice of texts above).
  if (&texts == &named) title(Note(NoteKind::kNamed, category, texts, line)).detail = texts.name;
  if (!suffixed) {
    ++report_.added;
    return MergeResult::kAdded;
  }
  ++report_.suffixed;
  title(Note(NoteKind::kRenamed, category, texts, line)).detail = added.name;
  auto& list = report_.suffixedCategories;
  if (std::find(list.begin(), list.end(), index.category->name) == list.end()) list.push_back(index.category->name);
  return MergeResult::kAddedSuffixed;
}

// The reader's notes come first, then the merge's, as ImportReport::notes promises.
void ImportSession::MergeAll(const ParsedFile& file) {
  report_.notes.insert(report_.notes.end(), file.notes.begin(), file.notes.end());
  for (const ImportEntry& entry : file.entries) MergeAccount(entry.category, entry.texts, entry.line);
  report_.notTaken[static_cast<int>(NotTakenReason::kIncomplete)] += file.incomplete;
  report_.notTaken[static_cast<int>(NotTakenReason::kTooLong)] += file.tooLong;
  report_.folderTooLong += file.folderTooLong;
  report_.history += file.history;
  report_.recycled += file.recycled;
  for (int kind = 0; kind < static_cast<int>(Unheld::kCount); ++kind) report_.unheld[kind] += file.unheld[kind];
  report_.fieldsInRemark += file.fieldsInRemark;
}

int ImportSession::Commit() {
  // Set before saving, so the destructor never rolls back a second time after a failed save has
  // already done so.
  committed_ = true;
  // Nothing to write, so the file is left untouched and success is returned.
  if (report_.AddedTotal() == 0) return database_message::kNone;
  const int message = db_.SaveDatabase();
  if (message != database_message::kNone) RollBack();
  return message;
}

void ImportSession::RollBack() noexcept {
  // Only indexed categories can have received accounts; appended ones are marked indexed with
  // accountsBefore 0, so they are emptied here before being popped below.
  for (auto& [name, index] : index_) {
    (void)name;
    if (index.category == nullptr || !index.accountsIndexed) continue;
    auto& accounts = index.category->accounts;
    while (accounts.size() > index.accountsBefore) accounts.pop_back();
  }
  // Cleared before categories are popped, since its keys view category names.
  index_.clear();
  while (categories_.size() > categoriesBefore_) categories_.pop_back();
  // It may point at a record just popped.
  report_.lastAdded = nullptr;
}

}  // namespace quillet::exchange
