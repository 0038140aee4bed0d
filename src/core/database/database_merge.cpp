#include "database/database_merge.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>
#include <type_traits>
#include <utility>

#include "database/vault_records.h"

namespace quillet {

static_assert(kMaxOlderVersions == vault::kOlderVersionsKept);
static_assert(kDeletionMarkAge.count() == vault::kDeletionMarkAgeMs);

// Puts merged lists in place of the open database's and saves them; on a failed save
// the database's own lists come back.
struct MergeWriter {
  static void StampMissing(PswDatabase& db) {
    if (db.format_ == DatabaseFormat::kFormat2) vault::StampMissing(db.info_, db.categories_, vault::NowMilliseconds());
  }

  // The lists and arena that were the database's until the save: the caller takes
  // what it needs from them (the history) and lets them go.
  struct Replaced {
    std::unique_ptr<RecordArena> arena;
    CategoryList categories;
    vault::DatabaseInfo info;
  };

  static int Save(PswDatabase& db, Replaced& merged) {
    std::swap(db.arena_, merged.arena);
    std::swap(db.categories_, merged.categories);
    std::swap(db.info_, merged.info);
    const int message = db.SaveDatabase();
    if (message != database_message::kNone) {
      std::swap(db.arena_, merged.arena);
      std::swap(db.categories_, merged.categories);
      std::swap(db.info_, merged.info);
    }
    return message;
  }

  static void Drop(Replaced& old) noexcept {
    if (old.arena) old.arena->BeginTeardown();
    old.categories = CategoryList();
    old.arena.reset();
  }
};

std::size_t MergeReport::TakenFrom(MergeSide side) const noexcept {
  std::size_t n = 0;
  for (const MergeEvent& e : events) n += e.from == side && !e.Decided() ? 1 : 0;
  return n;
}

std::size_t MergeReport::Decisions() const noexcept {
  std::size_t n = 0;
  for (const MergeEvent& e : events) n += e.Decided() ? 1 : 0;
  return n;
}

namespace {

struct IdHash {
  std::size_t operator()(const RecordId& id) const noexcept {
    std::size_t v = 0;
    std::memcpy(&v, id.data(), sizeof v);
    return v;
  }
};
template <class T>
using ById = std::unordered_map<RecordId, T, IdHash>;

constexpr int kA = 0, kB = 1, kNeither = -1;
MergeSide SideOf(int side) { return side == kA ? MergeSide::kThis : MergeSide::kOther; }

// How two versions of one record (present on both sides) come together.
struct Verdict {
  int winner = kNeither;        // the side whose version is taken; kNeither: the same
  bool bothChanged = false;     // the other version is kept as an older one
  bool contentDiffers = false;  // the texts differ (else only the time: a move)
};

// One record of the result: where each side holds it, and what the merge decided.
template <class Record>
struct Merged {
  const Record* version[2] = {nullptr, nullptr};
  const CategoryRecord* home[2] = {nullptr, nullptr};  // an account's category on each side
  int winner = kNeither;                               // for a record on both sides
  int placeSide = kNeither;                            // whose place it takes (kNeither: either's)
  bool kept = true;
  SecureString keptFields;                   // its kept fields with the older versions joined ...
  const SecureString* keptSource = nullptr;  // ... or those of a side's version, unchanged
  const SecureString& Kept() const { return keptSource != nullptr ? *keptSource : keptFields; }
  // What the report says about it (none when the two sides hold the same).
  bool hasEvent = false;
  MergeEvent::Kind kind = MergeEvent::Kind::kChanged;
  int from = kA;
  int setAside = kNeither;           // the side of the version the edit history gets
  const RecordId* target = nullptr;  // for an account that stays: the category it goes to
};

// The order of one list in the result: that of the side that changed the list last
// (`primary`), with each record that the other side placed (it changed or moved it
// there alone, or only it holds it) after the record it follows on that side.
std::vector<RecordId> MergeOrder(const std::vector<RecordId>& primary, const std::vector<RecordId>& secondary,
                                 const ById<bool>& placedBySecondary) {
  std::list<RecordId> order;
  ById<std::list<RecordId>::iterator> where;
  const auto placed = [&](const RecordId& id) {
    const auto it = placedBySecondary.find(id);
    return it != placedBySecondary.end() && it->second;
  };
  for (const RecordId& id : primary) {
    if (!placed(id)) where[id] = order.insert(order.end(), id);
  }
  const RecordId* previous = nullptr;
  for (const RecordId& id : secondary) {
    if (where.count(id) == 0) {
      const auto at = previous != nullptr ? std::next(where.at(*previous)) : order.begin();
      where[id] = order.insert(at, id);
    }
    previous = &id;
  }
  return {order.begin(), order.end()};
}

// Which side's order a list keeps: the one with the latest change among its records;
// on a tie the lesser sequence of ids, so that the choice is the same both ways.
int PrimarySide(const std::int64_t latest[2], const std::vector<RecordId> ids[2]) {
  if (latest[kA] != latest[kB]) return latest[kA] > latest[kB] ? kA : kB;
  return ids[kB] < ids[kA] ? kB : kA;
}

// Joins the older versions of both sides' versions (and the loser's, when both
// changed) after the winner's other kept fields.
template <class Record>
SecureString JoinVersions(const Merged<Record>& m, std::uint64_t tag, int winner, bool keepLoser,
                          const SecureString content[2]) {
  const int base = winner == kNeither ? kA : winner;
  SecureString others;
  std::vector<vault::OlderVersion> versions = vault::SplitOlder(m.version[base]->kept, tag, &others);
  const auto more = vault::SplitOlder(m.version[1 - base]->kept, tag, nullptr);
  versions.insert(versions.end(), more.begin(), more.end());
  SecureString loserField;
  if (keepLoser) {
    const int loser = 1 - winner;
    loserField = vault::OlderField(tag, m.version[loser]->stamp, content[loser], true);
    versions.push_back({m.version[loser]->stamp.changed, true, loserField});
  }
  return vault::JoinOlder(others, std::move(versions), vault::kOlderVersionsKept);
}

// Whether the version deleted is, or was made from, the version changed at `changed`:
// then the side that still holds that version did not change it.
bool DeletedVersionCameFrom(const vault::DeletionMark& mark, std::int64_t changed) {
  return mark.versionChanged == changed ||
         std::find(mark.earlier.begin(), mark.earlier.end(), changed) != mark.earlier.end();
}

// Whether two versions are the same: changed at the same time, with the same texts
// (extra fields and one-time code included) and kept fields.
bool SameVersion(const AccountRecord& a, const AccountRecord& b) {
  return a.stamp.changed == b.stamp.changed && SameAccountTexts(a, b) && a.kept == b.kept;
}
bool SameVersion(const CategoryRecord& a, const CategoryRecord& b) {
  return a.stamp.changed == b.stamp.changed && a.name == b.name && a.kept == b.kept;
}

template <class Record>
SecureString ContentOf(const Record& record) {
  if constexpr (std::is_same_v<Record, AccountRecord>) {
    return vault::AccountContent(record);
  } else {
    return vault::CategoryContent(record);
  }
}

template <class Record>
constexpr std::uint64_t OlderTag() {
  return std::is_same_v<Record, AccountRecord> ? vault::kOlderAccountField : vault::kOlderCategoryField;
}

class Merger {
 public:
  Merger(const PswDatabase& a, const PswDatabase& b, std::int64_t now) : now_(now) {
    side_[kA] = &a;
    side_[kB] = &b;
  }

  void Run();

  MergeReport report;
  MergeWriter::Replaced result;
  // Versions the merge set aside, for the edit history: accounts kept as older
  // versions, and accounts deleted from A.
  std::vector<std::pair<const CategoryRecord*, const AccountRecord*>> setAside;

 private:
  // Decides a record on both sides, or on one (a category that holds an account
  // that stays is kept, whatever the other side deleted).
  template <class Record>
  void Decide(Merged<Record>& m, bool holdsKeptAccount);
  // Adds the report's line about a category (account null) or an account of it.
  void Report(const Merged<CategoryRecord>& category, const Merged<AccountRecord>* account);

  std::int64_t now_;
  const PswDatabase* side_[2];
  ById<const vault::DeletionMark*> marks_[2];
};

template <class Record>
void Merger::Decide(Merged<Record>& m, bool holdsKeptAccount) {
  using Kind = MergeEvent::Kind;
  if (m.version[kA] != nullptr && m.version[kB] != nullptr) {
    // Most records are the same on both sides: the same time, texts and kept fields.
    if (SameVersion(*m.version[kA], *m.version[kB])) {
      m.keptSource = &m.version[kA]->kept;
      return;
    }
    const SecureString content[2] = {ContentOf(*m.version[kA]), ContentOf(*m.version[kB])};
    const std::vector<vault::OlderVersion> older[2] = {
        vault::SplitOlder(m.version[kA]->kept, OlderTag<Record>(), nullptr),
        vault::SplitOlder(m.version[kB]->kept, OlderTag<Record>(), nullptr)};
    Verdict v;
    v.contentDiffers = content[kA] != content[kB];
    const RecordStamp& sa = m.version[kA]->stamp;
    const RecordStamp& sb = m.version[kB]->stamp;
    if (v.contentDiffers || sa.changed != sb.changed) {
      if (sa.changed != sb.changed) {
        v.winner = sa.changed > sb.changed ? kA : kB;
      } else {
        v.winner = content[kA] > content[kB] ? kA : kB;  // the same time: a fixed rule, the same both ways
      }
      const std::int64_t loserChanged = m.version[1 - v.winner]->stamp.changed;
      const bool descends = std::any_of(older[v.winner].begin(), older[v.winner].end(),
                                        [&](const vault::OlderVersion& o) { return o.changed == loserChanged; });
      v.bothChanged = v.contentDiffers && !descends;
    }
    m.winner = m.placeSide = v.winner;
    m.keptFields = JoinVersions(m, OlderTag<Record>(), v.winner, v.bothChanged, content);
    if (v.winner != kNeither) {
      m.hasEvent = true;
      m.from = v.winner;
      m.kind = v.bothChanged ? Kind::kBothChanged : (v.contentDiffers ? Kind::kChanged : Kind::kMoved);
      if (v.bothChanged) m.setAside = 1 - v.winner;
    }
    return;
  }
  const int s = m.version[kA] != nullptr ? kA : kB;
  m.placeSide = s;
  m.keptSource = &m.version[s]->kept;
  m.hasEvent = true;
  const auto found = marks_[1 - s].find(m.version[s]->stamp.id);
  const vault::DeletionMark* mark = found == marks_[1 - s].end() ? nullptr : found->second;
  if (mark == nullptr) {
    m.kind = Kind::kAdded;
    m.from = s;
  } else if (!DeletedVersionCameFrom(*mark, m.version[s]->stamp.changed) || holdsKeptAccount) {
    m.kind = Kind::kDeletedButChanged;
    m.from = s;
  } else {
    m.kept = false;
    m.kind = Kind::kDeleted;
    m.from = 1 - s;
    if (s == kA) m.setAside = kA;
  }
}

void Merger::Report(const Merged<CategoryRecord>& category, const Merged<AccountRecord>* account) {
  const auto event = [&](const auto& m) {
    if (!m.hasEvent) return;
    MergeEvent e;
    e.kind = m.kind;
    e.from = SideOf(m.from);
    e.isCategory = account == nullptr;
    const int named = m.winner != kNeither ? m.winner : (m.version[kA] != nullptr ? kA : kB);
    const int categoryNamed =
        category.winner != kNeither ? category.winner : (category.version[kA] != nullptr ? kA : kB);
    // An account that stays is told under the name its category has after the merge.
    e.categoryName.assign(account != nullptr && !account->kept ? account->home[named]->name
                                                               : category.version[categoryNamed]->name);
    if (account != nullptr) e.accountName.assign(account->version[named]->name);
    if (m.kind == MergeEvent::Kind::kBothChanged) {
      const std::string loserName = account != nullptr ? std::string(account->version[1 - m.winner]->name)
                                                       : std::string(category.version[1 - m.winner]->name);
      if (loserName != (account != nullptr ? e.accountName : e.categoryName)) e.olderName = loserName;
    }
    report.events.push_back(std::move(e));
  };
  if (account != nullptr) {
    event(*account);
  } else {
    event(category);
  }
}

void Merger::Run() {
  for (int s : {kA, kB}) {
    for (const vault::DeletionMark& mark : side_[s]->Info().deletions) {
      if (mark.deletedAt >= now_ - vault::kDeletionMarkAgeMs) marks_[s][mark.id] = &mark;
    }
  }

  // Categories and accounts by id, in the order met (A's first).
  ById<Merged<CategoryRecord>> categories;
  ById<Merged<AccountRecord>> accounts;
  std::vector<RecordId> categoryOrder[2];
  ById<std::vector<RecordId>> accountOrder[2];  // by category
  std::vector<RecordId> categoriesMet, accountsMet;
  std::size_t accountCount = 0;
  for (int s : {kA, kB}) {
    for (const CategoryRecord& c : side_[s]->Categories()) accountCount += c.accounts.size();
  }
  accounts.reserve(accountCount);
  accountsMet.reserve(accountCount);
  for (int s : {kA, kB}) {
    for (const CategoryRecord& c : side_[s]->Categories()) {
      auto [it, isNew] = categories.try_emplace(c.stamp.id);
      if (isNew) categoriesMet.push_back(c.stamp.id);
      it->second.version[s] = &c;
      categoryOrder[s].push_back(c.stamp.id);
      for (const AccountRecord& a : c.accounts) {
        auto [at, accountIsNew] = accounts.try_emplace(a.stamp.id);
        if (accountIsNew) accountsMet.push_back(a.stamp.id);
        at->second.version[s] = &a;
        at->second.home[s] = &c;
      }
    }
  }

  // Accounts first: a category deleted on one side stays when it holds an account
  // that stays. An account goes to the category of the version taken.
  ById<bool> holdsKept;
  for (const RecordId& id : accountsMet) {
    Merged<AccountRecord>& m = accounts.at(id);
    Decide(m, false);
    if (!m.kept) continue;
    const int home = m.winner != kNeither ? m.winner : (m.version[kA] != nullptr ? kA : kB);
    m.target = &m.home[home]->stamp.id;
    holdsKept[*m.target] = true;
  }
  for (const RecordId& id : categoriesMet) Decide(categories.at(id), holdsKept.count(id) != 0);

  // Each side's order of the accounts that stay, by the category they go to.
  for (int s : {kA, kB}) {
    for (const CategoryRecord& c : side_[s]->Categories()) {
      std::vector<RecordId>* order = nullptr;  // the category most of them go to
      for (const AccountRecord& a : c.accounts) {
        const Merged<AccountRecord>& m = accounts.at(a.stamp.id);
        if (!m.kept) continue;
        if (*m.target != c.stamp.id) {
          accountOrder[s][*m.target].push_back(a.stamp.id);
          continue;
        }
        if (order == nullptr) order = &accountOrder[s][c.stamp.id];
        order->push_back(a.stamp.id);
      }
    }
  }

  // The order of the categories that stay.
  const auto orderOf = [](const auto& merged, const std::vector<RecordId> ids[2], auto&& keep) {
    std::vector<RecordId> kept[2];
    ById<bool> placed[2];
    std::int64_t latest[2] = {0, 0};
    for (int s : {kA, kB}) {
      for (const RecordId& id : ids[s]) {
        const auto& m = merged.at(id);
        if (!keep(m)) continue;
        kept[s].push_back(id);
        latest[s] = std::max(latest[s], m.version[s]->stamp.changed);
        if (m.placeSide == s) placed[s][id] = true;
      }
    }
    if (kept[kA] == kept[kB]) return kept[kA];  // the same order on both sides
    const int primary = PrimarySide(latest, kept);
    return MergeOrder(kept[primary], kept[1 - primary], placed[1 - primary]);
  };
  const std::vector<RecordId> categoryResult = orderOf(categories, categoryOrder, [](const auto& m) { return m.kept; });

  result.arena = std::make_unique<RecordArena>();
  const TextAllocator texts = result.arena->Texts();
  result.categories = CategoryList(ListAllocator<CategoryRecord>(texts));
  for (const RecordId& categoryId : categoryResult) {
    const Merged<CategoryRecord>& mc = categories.at(categoryId);
    const int from = mc.winner != kNeither ? mc.winner : (mc.version[kA] != nullptr ? kA : kB);
    CategoryRecord& c = result.categories.emplace_back(texts);
    c.sequence = static_cast<std::int32_t>(result.categories.size());
    c.stamp = mc.version[from]->stamp;
    c.name.assign(mc.version[from]->name);
    c.kept.assign(mc.Kept());
    Report(mc, nullptr);

    const std::vector<RecordId> ids[2] = {std::move(accountOrder[kA][categoryId]),
                                          std::move(accountOrder[kB][categoryId])};
    for (const RecordId& id : orderOf(accounts, ids, [](const auto&) { return true; })) {
      const Merged<AccountRecord>& m = accounts.at(id);
      const int taken = m.winner != kNeither ? m.winner : (m.version[kA] != nullptr ? kA : kB);
      const AccountRecord& source = *m.version[taken];
      AccountRecord& a = c.accounts.emplace_back(texts);
      static_cast<AccountTexts&>(a) = static_cast<const AccountTexts&>(source);
      a.sequence = static_cast<std::int32_t>(c.accounts.size());
      a.stamp = source.stamp;
      a.kept.assign(m.Kept());
      Report(mc, &m);
      if (m.setAside != kNeither) setAside.emplace_back(m.home[m.setAside], m.version[m.setAside]);
    }
  }
  // What was deleted, after what stays.
  for (const RecordId& id : categoriesMet) {
    const Merged<CategoryRecord>& m = categories.at(id);
    if (!m.kept) Report(m, nullptr);
  }
  for (const RecordId& id : accountsMet) {
    const Merged<AccountRecord>& m = accounts.at(id);
    if (m.kept) continue;
    const int s = m.version[kA] != nullptr ? kA : kB;
    const auto category = categories.find(m.home[s]->stamp.id);
    Report(category->second, &m);
    if (m.setAside != kNeither) setAside.emplace_back(m.home[m.setAside], m.version[m.setAside]);
  }

  // Deletion marks: both sides' (A's first, in their order), but none of a record
  // that stays, and none past their age.
  result.info = side_[kA]->Info();
  result.info.deletions.clear();
  ById<std::size_t> markAt;
  for (int s : {kA, kB}) {
    for (const vault::DeletionMark& mark : side_[s]->Info().deletions) {
      const auto c = categories.find(mark.id);
      const auto a = accounts.find(mark.id);
      if ((c != categories.end() && c->second.kept) || (a != accounts.end() && a->second.kept)) continue;
      if (const auto seen = markAt.find(mark.id); seen != markAt.end()) {
        vault::DeletionMark& held = result.info.deletions[seen->second];
        if (mark.deletedAt > held.deletedAt) held = mark;
        continue;
      }
      markAt[mark.id] = result.info.deletions.size();
      result.info.deletions.push_back(mark);
    }
  }
  vault::DropOldMarks(result.info, now_);
}

// Whether the merged lists and marks are those the database holds already.
bool SameAsBefore(const vault::DatabaseInfo& info, const CategoryList& before, const vault::DatabaseInfo& mergedInfo,
                  const CategoryList& merged) {
  const auto sameStamp = [](const RecordStamp& x, const RecordStamp& y) {
    return x.id == y.id && x.created == y.created && x.changed == y.changed;
  };
  if (before.size() != merged.size() || info.deletions.size() != mergedInfo.deletions.size()) return false;
  for (std::size_t i = 0; i < info.deletions.size(); ++i) {
    const vault::DeletionMark &x = info.deletions[i], &y = mergedInfo.deletions[i];
    if (x.id != y.id || x.deletedAt != y.deletedAt || x.versionChanged != y.versionChanged || x.earlier != y.earlier ||
        x.kept != y.kept)
      return false;
  }
  for (auto c = before.begin(), m = merged.begin(); c != before.end(); ++c, ++m) {
    if (!sameStamp(c->stamp, m->stamp) || c->name != m->name || c->kept != m->kept ||
        c->accounts.size() != m->accounts.size())
      return false;
    for (auto a = c->accounts.begin(), n = m->accounts.begin(); a != c->accounts.end(); ++a, ++n) {
      if (!sameStamp(a->stamp, n->stamp) || !SameVersion(*a, *n)) return false;
    }
  }
  return true;
}

}  // namespace

MergeOutcome MergeDatabases(PswDatabase& db, const PswDatabase& other, const MergeOptions& options) {
  MergeOutcome outcome;
  if (!db.IsOpen()) {
    outcome.status = MergeStatus::kNotOpen;
    outcome.message = database_message::kNoDatabaseOpen;
    return outcome;
  }
  if (db.Format() != DatabaseFormat::kFormat2 || other.Format() != DatabaseFormat::kFormat2) {
    outcome.status = MergeStatus::kUpgradeFirst;
    outcome.upgradeOther = db.Format() == DatabaseFormat::kFormat2;
    return outcome;
  }
  if (db.Info().id != other.Info().id) {
    outcome.status = MergeStatus::kOtherDatabase;
    return outcome;
  }
  try {
    MergeWriter::StampMissing(db);  // records whose first save failed get their ids now
    Merger merger(db, other, options.now != 0 ? options.now : vault::NowMilliseconds());
    merger.Run();
    outcome.report = std::move(merger.report);
    outcome.report.changesThis =
        !SameAsBefore(db.Info(), db.Categories(), merger.result.info, merger.result.categories);
    if (!outcome.report.changesThis) {
      outcome.status = MergeStatus::kNothingToTake;
      MergeWriter::Drop(merger.result);
      return outcome;
    }
    if (options.dryRun) {
      MergeWriter::Drop(merger.result);
      return outcome;
    }
    if (const int message = MergeWriter::Save(db, merger.result); message != database_message::kNone) {
      outcome.status = MergeStatus::kSaveFailed;
      outcome.message = message;
      MergeWriter::Drop(merger.result);
      return outcome;
    }
    // The versions merged over, while their records still live (the old lists).
    for (const auto& [category, account] : merger.setAside) db.RecordHistory(*category, *account);
    MergeWriter::Drop(merger.result);
  } catch (const std::bad_alloc&) {
    outcome = MergeOutcome();
    outcome.status = MergeStatus::kSaveFailed;
    outcome.message = database_message::kNoMemory;
  }
  return outcome;
}

MergeOutcome MergeDatabaseFile(PswDatabase& db, const std::string& otherPath, const SecureString& otherKeyText,
                               const MergeOptions& options) {
  if (!db.IsOpen()) return MergeDatabases(db, db, options);
  if (db.Format() != DatabaseFormat::kFormat2) {
    MergeOutcome outcome;
    outcome.status = MergeStatus::kUpgradeFirst;
    return outcome;
  }
  PswDatabase other;
  if (const int message = other.Open(otherPath, otherKeyText); message != database_message::kNone) {
    MergeOutcome outcome;
    outcome.status = MergeStatus::kOpenFailed;
    outcome.message = message;
    return outcome;
  }
  return MergeDatabases(db, other, options);
}

}  // namespace quillet
