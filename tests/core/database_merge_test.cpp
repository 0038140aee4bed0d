// Bringing two copies of one database together by record identity: each case edits
// two copies of one file, merges them both ways round and checks the records one by
// one, and that a second merge (or a merge with itself) finds nothing to take.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database/database_merge.h"
#include "database/vault_records.h"
#include "database_test_support.h"
#include "test_support.h"

namespace quillet::test {
namespace {

// The password every copy is created and opened with; kOtherKey is used only by the "different
// passwords" case, whose B side changes to it.
constexpr const char* kKey = "copy one";
constexpr const char* kOtherKey = "copy two";

// Every record with its id, times and kept fields, so that two results compare whole.
std::string Everything(const PswDatabase& db) {
  // Records each category and account with its texts, id bytes, created and changed times and kept
  // fields, so that two merges compare equal only if they agree on identity and times as well as
  // on texts.
  std::string out;
  const auto stamp = [&out](const RecordStamp& s) {
    out.append(s.id.begin(), s.id.end());
    out += "@" + std::to_string(s.created) + "," + std::to_string(s.changed);
  };
  // Categories and accounts are walked in list order, so a difference in order alone also makes
  // two results differ.
  for (const CategoryRecord& c : db.Categories()) {
    out += "\n<" + Str(c.name);
    stamp(c.stamp);
    out += Str(c.kept);
    for (const AccountRecord& a : c.accounts) {
      out +=
          "\n (" + Str(a.name) + "|" + Str(a.account) + "|" + Str(a.password) + "|" + Str(a.url) + "|" + Str(a.remark);
      stamp(a.stamp);
      out += Str(a.kept);
    }
  }
  return out;
}

// The names in order: "Mail[a,b,c] Bank[x,y]".
std::string Names(const PswDatabase& db) {
  std::string out;
  for (const CategoryRecord& c : db.Categories()) {
    if (!out.empty()) out += ' ';
    out += Str(c.name) + "[";
    // The comma goes before every account but the first, found by comparing addresses with the
    // list's front: Mail with a, b, c gives "Mail[a,b,c]".
    for (const AccountRecord& a : c.accounts) out += (&a == &c.accounts.front() ? "" : ",") + Str(a.name);
    out += "]";
  }
  return out;
}

std::string EventText(const MergeEvent& e) {
  // The text is picked by the kind's integer value, so this list has to follow the order of the
  // kinds; kind 5 reads "deleted but changed".
  static const char* const kKinds[] = {"added", "changed", "moved", "deleted", "both changed", "deleted but changed"};
  std::string out = kKinds[static_cast<int>(e.kind)];
  // A names the side being merged into and B the side merged from. An account event reads like
  // "changed B Mail/b", a category event like "added B New".
  out += e.from == MergeSide::kThis ? " A " : " B ";
  out += e.categoryName;
  if (!e.isCategory) out += "/" + e.accountName;
  return out;
}

// The events with the sides swapped, as the merge the other way round tells them.
std::vector<std::string> EventTexts(const MergeReport& report, bool swapped = false) {
  std::vector<std::string> out;
  // Each event is copied, so swapping its side leaves the report untouched. Sorting makes the
  // comparison ignore the order in which the merge reported.
  for (MergeEvent e : report.events) {
    // Swapping lets the report of merging A into B be checked against the expectations written for
    // merging B into A.
    if (swapped) e.from = e.from == MergeSide::kThis ? MergeSide::kOther : MergeSide::kThis;
    out.push_back(EventText(e));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Cat and Acc throw when a name is missing, so a wrong name in an edit fails the test instead of
// dereferencing a null pointer.
const CategoryRecord& Cat(const PswDatabase& db, const std::string& name) {
  const CategoryRecord* c = db.FindCategoryByName(name);
  if (c == nullptr) throw std::runtime_error("no category " + name);
  return *c;
}
const AccountRecord& Acc(const PswDatabase& db, const std::string& category, const std::string& name) {
  const AccountRecord* a = PswDatabase::FindAccountByName(Cat(db, category), name);
  if (a == nullptr) throw std::runtime_error("no account " + name);
  return *a;
}
void SetPassword(PswDatabase& db, const std::string& category, const std::string& name, const std::string& pw) {
  const AccountRecord& a = Acc(db, category, name);
  // The record's texts are copied whole and only the password is replaced, so the other fields go
  // back unchanged through EditAccount.
  AccountTexts t = a;
  t.password.assign(pw);
  ASSERT_EQ(db.EditAccount(Cat(db, category), a, t), database_message::kNone);
}

// Lets the clock move on, so that one side's change is the later one.
void Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

// Two copies of one database: Mail[a,b,c] Bank[x,y] Work[p].
class Copies {
 public:
  // Creates a second-format database at the lowest key cost with Mail[a,b,c] Bank[x,y] Work[p].
  Copies() {
    PswDatabase db;
    db.SetNewKeyCost(vault::kKdfFloor);
    EXPECT_EQ(db.Create(a_, SecureString(kKey), DatabaseFormat::kFormat2), database_message::kNone);
    for (const auto& [category, accounts] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Mail", {"a", "b", "c"}}, {"Bank", {"x", "y"}}, {"Work", {"p"}}}) {
      const CategoryRecord* c = db.AddCategory(category).record;
      for (const std::string& name : accounts) db.AddAccount(*c, Texts(name, "user-" + name, "pw-" + name));
    }
    // B starts as a byte copy of A, so both files hold the same records under the same ids. Tick
    // then makes any later edit carry a later time than creation.
    std::filesystem::copy_file(a_, b_);
    Tick();
  }

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }
  std::string Path(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
  // These two initialisers call dir_, so dir_ has to stay declared before them: members are built
  // in declaration order.
  std::string a_ = dir_.File("a.psw");
  std::string b_ = dir_.File("b.psw");
};

using Edit = std::function<void(PswDatabase&)>;

// A null edit leaves the file unopened. Tick after each edit makes the B edit, applied second, the
// later one.
void Apply(const std::string& path, const std::string& key, const Edit& edit) {
  if (!edit) return;
  PswDatabase db;
  ASSERT_EQ(db.Open(path, SecureString(key)), database_message::kNone);
  edit(db);
  Tick();
}

// The merge runs on an opened database, and the results are then described from a fresh Reopen of
// the file. The strings therefore show what reached the disk, not only what is held in memory.
MergeOutcome MergeFile(const std::string& into, const std::string& intoKey, const std::string& from,
                       const std::string& fromKey, std::string* everything = nullptr, std::string* names = nullptr) {
  PswDatabase db;
  EXPECT_EQ(db.Open(into, SecureString(intoKey)), database_message::kNone);
  MergeOutcome outcome = MergeDatabaseFile(db, from, SecureString(fromKey));
  if (everything != nullptr) *everything = Everything(*Reopen(into, intoKey));
  if (names != nullptr) *names = Names(*Reopen(into, intoKey));
  return outcome;
}

// One merge scenario: an edit for each copy, the expected names after merging, and the expected
// events.
struct Case {
  const char* what;
  Edit onA;
  Edit onB;  // made after onA's, so its changes are the later ones
  const char* names;
  std::vector<std::string> events;  // as merging B into A tells them
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class MergeCases : public ::testing::TestWithParam<Case> {};

// The edited files are copied to a2 and b2 before any merge, so that the merge the other way round
// starts from the same unmerged pair.
TEST_P(MergeCases, BothWaysRoundGiveTheSameRecords) {
  const Case& c = GetParam();
  Copies copies;
  // Only the case named exactly "different passwords" opens B with kOtherKey.
  const std::string bKey = std::string(c.what) == std::string("different passwords") ? kOtherKey : kKey;
  Apply(copies.A(), kKey, c.onA);
  Apply(copies.B(), kKey, c.onB);
  const std::string a2 = copies.Path("a2.psw"), b2 = copies.Path("b2.psw");
  std::filesystem::copy_file(copies.A(), a2);
  std::filesystem::copy_file(copies.B(), b2);

  std::string intoA, intoB, namesA, namesB;
  // ab takes B into A; ba takes the unmerged copy of A into the copy of B. Both must give the same
  // names, full records and mirrored events.
  const MergeOutcome ab = MergeFile(copies.A(), kKey, copies.B(), bKey, &intoA, &namesA);
  const MergeOutcome ba = MergeFile(b2, bKey, a2, kKey, &intoB, &namesB);
  EXPECT_EQ(namesA, c.names);
  EXPECT_EQ(intoA, intoB) << "B+A differs from A+B";
  std::vector<std::string> expected = c.events;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(EventTexts(ab.report), expected);
  EXPECT_EQ(EventTexts(ba.report, true), expected);

  // Merging again, and merging the result with itself, take nothing.
  const std::string merged = ReadFile(copies.A());
  // The two files now hold the same records. Merging B again, the merged copy of B, or A with
  // itself must each find nothing, and A's bytes must stay exactly as they were.
  EXPECT_EQ(MergeFile(copies.A(), kKey, copies.B(), bKey).status, MergeStatus::kNothingToTake);
  EXPECT_EQ(MergeFile(copies.A(), kKey, b2, bKey).status, MergeStatus::kNothingToTake);
  EXPECT_EQ(MergeFile(copies.A(), kKey, copies.A(), kKey).status, MergeStatus::kNothingToTake);
  EXPECT_EQ(ReadFile(copies.A()), merged);
}

// The name generator turns every non-alphanumeric character into an underscore, so "changed on one
// side" becomes changed_on_one_side.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCases,
    ::testing::Values(
        Case{"nothing changed", nullptr, nullptr, "Mail[a,b,c] Bank[x,y] Work[p]", {}},
        Case{"changed on one side",
             nullptr,
             [](PswDatabase& db) { SetPassword(db, "Mail", "b", "new-b"); },
             "Mail[a,b,c] Bank[x,y] Work[p]",
             {"changed B Mail/b"}},
        Case{"changed on each side, different records",
             [](PswDatabase& db) { SetPassword(db, "Bank", "y", "new-y"); },
             [](PswDatabase& db) { SetPassword(db, "Mail", "b", "new-b"); },
             "Mail[a,b,c] Bank[x,y] Work[p]",
             {"changed A Bank/y", "changed B Mail/b"}},
        Case{"changed on both sides",
             [](PswDatabase& db) { SetPassword(db, "Mail", "a", "from-a"); },
             [](PswDatabase& db) { SetPassword(db, "Mail", "a", "from-b"); },
             "Mail[a,b,c] Bank[x,y] Work[p]",
             {"both changed B Mail/a"}},
        Case{"added on both sides",
             [](PswDatabase& db) { db.AddAccount(Cat(db, "Mail"), Texts("d")); },
             [](PswDatabase& db) {
               db.AddAccount(Cat(db, "Bank"), Texts("z"));
               // The new category's record from AddCategory receives an account at once. The merge
               // then reports the category and its account as two additions.
               db.AddAccount(*db.AddCategory("New").record, Texts("n"));
             },
             "Mail[a,b,c,d] Bank[x,y,z] Work[p] New[n]",
             {"added A Mail/d", "added B Bank/z", "added B New", "added B New/n"}},
        Case{"deleted on one side, unchanged on the other",
             nullptr,
             [](PswDatabase& db) {
               // Only B deletes and A is unchanged, so the deletions win: c and the whole Work
               // category, with p, disappear from the result.
               db.DeleteAccount(Cat(db, "Mail"), Acc(db, "Mail", "c"));
               db.DeleteCategory(Cat(db, "Work"));
             },
             "Mail[a,b] Bank[x,y]",
             {"deleted B Mail/c", "deleted B Work", "deleted B Work/p"}},
        Case{"deleted on one side, changed on the other",
             [](PswDatabase& db) {
               // A deletes Bank/x and Work. B later changes x and adds q to Work, so x and Work
               // survive; p, untouched by B, is still deleted.
               db.DeleteAccount(Cat(db, "Bank"), Acc(db, "Bank", "x"));
               db.DeleteCategory(Cat(db, "Work"));
             },
             [](PswDatabase& db) {
               // These edits are applied after A's deletions, so they are the later changes.
               SetPassword(db, "Bank", "x", "new-x");
               db.AddAccount(Cat(db, "Work"), Texts("q"));
             },
             "Mail[a,b,c] Bank[x,y] Work[q]",
             {"deleted but changed B Bank/x", "deleted but changed B Work", "added B Work/q", "deleted A Work/p"}},
        Case{"moved within a category",
             nullptr,
             [](PswDatabase& db) { db.MoveAccount(Cat(db, "Mail"), Acc(db, "Mail", "c"), MoveDirection::kUp); },
             "Mail[a,c,b] Bank[x,y] Work[p]",
             {"moved B Mail/c"}},
        Case{"categories reordered on one side, an account added on the other",
             [](PswDatabase& db) { db.AddAccount(Cat(db, "Mail"), Texts("d")); },
             [](PswDatabase& db) {
               // Two moves up take Work from third place to first. A's new account d is still
               // taken alongside the move.
               db.MoveCategory(Cat(db, "Work"), MoveDirection::kUp);
               db.MoveCategory(Cat(db, "Work"), MoveDirection::kUp);
             },
             "Work[p] Mail[a,b,c,d] Bank[x,y]",
             {"added A Mail/d", "moved B Work"}},
        Case{"moved differently on both sides",
             [](PswDatabase& db) { db.MoveAccount(Cat(db, "Mail"), Acc(db, "Mail", "c"), MoveDirection::kUp); },
             [](PswDatabase& db) { db.MoveAccount(Cat(db, "Mail"), Acc(db, "Mail", "a"), MoveDirection::kDown); },
             "Mail[b,a,c] Bank[x,y] Work[p]",
             {"moved A Mail/c", "moved B Mail/a"}},
        Case{"renamed category",
             [](PswDatabase& db) { SetPassword(db, "Bank", "y", "new-y"); },
             [](PswDatabase& db) { db.RenameCategory(Cat(db, "Bank"), "Money"); },
             "Mail[a,b,c] Money[x,y] Work[p]",
             {"changed A Money/y", "changed B Money"}},
        Case{"different passwords",
             [](PswDatabase& db) { SetPassword(db, "Mail", "a", "new-a"); },
             [](PswDatabase& db) {
               // B's password changes before its edit. The merge still matches the records by
               // identity, opening each file with its own key.
               db.ChangePassword(SecureString(kOtherKey));
               SetPassword(db, "Work", "p", "new-p");
             },
             "Mail[a,b,c] Bank[x,y] Work[p]",
             {"changed A Mail/a", "changed B Work/p"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

TEST(Merge, BothChangedKeepsTheLaterAndTheOtherAsAnOlderVersion) {
  Copies copies;
  Apply(copies.A(), kKey, [](PswDatabase& db) { SetPassword(db, "Mail", "a", "from-a"); });
  Apply(copies.B(), kKey, [](PswDatabase& db) { SetPassword(db, "Mail", "a", "from-b"); });
  PswDatabase db;
  ASSERT_EQ(db.Open(copies.A(), SecureString(kKey)), database_message::kNone);
  // With record history on, the version replaced by the merge becomes visible through History().
  db.SetRecordHistory(true);
  ASSERT_EQ(MergeDatabaseFile(db, copies.B(), SecureString(kKey)).status, MergeStatus::kMerged);
  // The window's history shows the version merged over.
  ASSERT_EQ(db.History().size(), 1u);
  // B's edit is the later one, so A's own value "from-a" is the one merged over.
  EXPECT_EQ(Str(db.History().front().password), "from-a");

  // The file keeps it as an older version of the record, beside the mark of the edit.
  auto again = Reopen(copies.A(), kKey);
  const AccountRecord& a = Acc(*again, "Mail", "a");
  EXPECT_EQ(Str(a.password), "from-b");
  // Older versions are split out of the kept field. Any that fail to read are skipped, so exactly
  // one readable older password is expected.
  const auto older = vault::SplitOlder(a.kept, vault::kOlderAccountField, nullptr);
  std::vector<std::string> passwords;
  for (const vault::OlderVersion& v : older) {
    AccountTexts t;
    if (vault::ReadOlderAccount(v, t)) passwords.push_back(Str(t.password));
  }
  EXPECT_EQ(passwords, std::vector<std::string>{"from-a"});
}

// Extra fields and the one-time code are part of a record's version: a change of them
// alone is taken, and the version merged over keeps them.
TEST(Merge, ExtraFieldsAndOneTimeCodesTravelWithTheirRecord) {
  Copies copies;
  Apply(copies.A(), kKey, [](PswDatabase& db) {
    const AccountRecord& a = Acc(db, "Mail", "a");
    AccountTexts t = a;
    // The field is stored as protected, which shows up later as the trailing "*".
    SetExtraField(t, "PIN", "1234", true);
    ASSERT_EQ(db.EditAccount(Cat(db, "Mail"), a, t), database_message::kNone);
  });
  Apply(copies.B(), kKey, [](PswDatabase& db) {
    for (const char* name : {"a", "b"}) {
      const AccountRecord& a = Acc(db, "Mail", name);
      AccountTexts t = a;
      t.oneTimeCode.assign("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ");
      ASSERT_EQ(db.EditAccount(Cat(db, "Mail"), a, t), database_message::kNone);
    }
  });
  // Merging B into A must report kMerged here, since b's one-time code differs between the copies.
  ASSERT_EQ(MergeFile(copies.A(), kKey, copies.B(), kKey).status, MergeStatus::kMerged);

  auto merged = Reopen(copies.A(), kKey);
  // b changed in B alone: B's code taken.
  EXPECT_EQ(Str(Acc(*merged, "Mail", "b").oneTimeCode), "otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ");
  // a changed on both sides: B's later version, A's field kept in the older version.
  const AccountRecord& a = Acc(*merged, "Mail", "a");
  EXPECT_EQ(Str(a.oneTimeCode), "otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ");
  // B's later version of a has no extra field, so A's PIN exists only inside the older version.
  EXPECT_TRUE(a.fields.empty());
  std::vector<std::string> pins;
  for (const vault::OlderVersion& v : vault::SplitOlder(a.kept, vault::kOlderAccountField, nullptr)) {
    AccountTexts t;
    if (!vault::ReadOlderAccount(v, t)) continue;
    for (const ExtraField& f : t.fields) pins.push_back(Str(f.name) + "=" + Str(f.value) + (f.isProtected ? "*" : ""));
  }
  EXPECT_EQ(pins, std::vector<std::string>{"PIN=1234*"});
}

TEST(Merge, OlderVersionsAreBounded) {
  Copies copies;
  Apply(copies.A(), kKey, [](PswDatabase& db) {
    // Fifteen password edits on one account. The kept older versions must number
    // kMaxOlderVersions, not one per edit.
    for (int i = 0; i < 15; ++i) SetPassword(db, "Mail", "a", "a" + std::to_string(i));
  });
  auto db = Reopen(copies.A(), kKey);
  const auto older = vault::SplitOlder(Acc(*db, "Mail", "a").kept, vault::kOlderAccountField, nullptr);
  EXPECT_EQ(older.size(), kMaxOlderVersions);
}

TEST(Merge, DeletionMarksOutliveTheRecordAndAgeOut) {
  Copies copies;
  Apply(copies.B(), kKey, [](PswDatabase& db) { db.DeleteAccount(Cat(db, "Mail"), Acc(db, "Mail", "c")); });
  auto b = Reopen(copies.B(), kKey);
  ASSERT_EQ(b->Info().deletions.size(), 1u);
  const std::int64_t deletedAt = b->Info().deletions.front().deletedAt;

  // Past the mark's age the copy that still holds the record keeps it, as one it added.
  PswDatabase a;
  ASSERT_EQ(a.Open(copies.A(), SecureString(kKey)), database_message::kNone);
  MergeOptions later;
  // The clock is set one step past the deletion mark's age. The merge then treats A's c as an
  // addition, and dryRun keeps A's file as it is.
  later.now = deletedAt + kDeletionMarkAge.count() + 1;
  later.dryRun = true;
  const MergeOutcome outcome = MergeDatabases(a, *b, later);
  EXPECT_EQ(EventTexts(outcome.report), std::vector<std::string>{"added A Mail/c"});
}

TEST(Merge, RefusesWhatItCannotMerge) {
  Copies copies;
  TempDir dir;
  // A first-format file on either side.
  const std::string old = dir.File("old.psw");
  {
    PswDatabase db;
    // Create without a format argument; the test expects this file to trigger kUpgradeFirst from
    // either side.
    ASSERT_EQ(db.Create(old, SecureString(kKey)), database_message::kNone);
  }
  MergeOutcome outcome = MergeFile(copies.A(), kKey, old, kKey);
  EXPECT_EQ(outcome.status, MergeStatus::kUpgradeFirst);
  // upgradeOther tells which side needs the upgrade: true when the old file is the one merged
  // from, false when it is the one open.
  EXPECT_TRUE(outcome.upgradeOther);
  outcome = MergeFile(old, kKey, copies.A(), kKey);
  EXPECT_EQ(outcome.status, MergeStatus::kUpgradeFirst);
  EXPECT_FALSE(outcome.upgradeOther);

  // Another database; a wrong password for B; nothing open.
  const std::string stranger = dir.File("stranger.psw");
  {
    PswDatabase db;
    db.SetNewKeyCost(vault::kKdfFloor);
    ASSERT_EQ(db.Create(stranger, SecureString(kKey), DatabaseFormat::kFormat2), database_message::kNone);
  }
  // A database created separately, even with the same password, is refused as another database.
  EXPECT_EQ(MergeFile(copies.A(), kKey, stranger, kKey).status, MergeStatus::kOtherDatabase);
  outcome = MergeFile(copies.A(), kKey, copies.B(), "wrong");
  EXPECT_EQ(outcome.status, MergeStatus::kOpenFailed);
  EXPECT_EQ(outcome.message, database_message::kWrongPasswordOrChanged);
  PswDatabase closed;
  // A database object that was never opened is refused before any file is read.
  EXPECT_EQ(MergeDatabaseFile(closed, copies.B(), SecureString(kKey)).status, MergeStatus::kNotOpen);
}

TEST(Merge, ADryRunAndAFailedSaveLeaveTheFileAsItWas) {
  Copies copies;
  Apply(copies.B(), kKey, [](PswDatabase& db) { SetPassword(db, "Mail", "b", "new-b"); });
  const std::string before = ReadFile(copies.A());

  PswDatabase db;
  ASSERT_EQ(db.Open(copies.A(), SecureString(kKey)), database_message::kNone);
  MergeOptions dry;
  dry.dryRun = true;
  MergeOutcome outcome = MergeDatabaseFile(db, copies.B(), SecureString(kKey), dry);
  // A dry run still reports kMerged and the event, but neither A's file nor the open record
  // ("pw-b") changes.
  EXPECT_EQ(outcome.status, MergeStatus::kMerged);
  EXPECT_TRUE(outcome.report.ChangesThis());
  EXPECT_EQ(EventTexts(outcome.report), std::vector<std::string>{"changed B Mail/b"});
  EXPECT_EQ(ReadFile(copies.A()), before);
  EXPECT_EQ(Str(Acc(db, "Mail", "b").password), "pw-b");

  // Another program writes A's file after it was read: the guarded save refuses, and
  // A's lists and its file stay as they were.
  PswDatabase guarded;
  // This guard makes the save refuse when the file changed on disk after it was read.
  guarded.SetSaveGuard(SaveGuard::kLockedUnchangedFile);
  ASSERT_EQ(guarded.Open(copies.A(), SecureString(kKey)), database_message::kNone);
  // A second object adds a category and writes A's file after the guarded object has read it.
  Apply(copies.A(), kKey, [](PswDatabase& other) { other.AddCategory("Elsewhere"); });
  const std::string written = ReadFile(copies.A());
  const std::string lists = Everything(guarded);
  outcome = MergeDatabaseFile(guarded, copies.B(), SecureString(kKey));
  EXPECT_EQ(outcome.status, MergeStatus::kSaveFailed);
  EXPECT_EQ(outcome.message, database_message::kChangedOnDisk);
  // After the refused save, the guarded object still holds its lists as they were before the
  // merge.
  EXPECT_EQ(Everything(guarded), lists);
  EXPECT_EQ(ReadFile(copies.A()), written);
}

}  // namespace
}  // namespace quillet::test
