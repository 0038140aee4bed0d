// A database kept open while another program writes its file: a change whose save
// found another version is made again on that version by name and position and
// saved, nothing made twice; a change whose record is gone is refused; a change
// that could not be saved waits for the next save or catch-up; a file that no longer
// opens is never written.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "database/password_database.h"
#include "database/record_place.h"
#include "database/repeatable_changes.h"
#include "database/unsaved_changes.h"
#include "database_test_support.h"
#include "fs/file_lock.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using test::Contents;
using test::ReadFile;
using test::Reopen;
using test::TempDir;
using test::Texts;

// "vault.psw" (password "pw"): "Web" with "mail" and "shop", "Bank" with "card";
// open in `db_` as the window keeps it.
class UnsavedChangesTest : public ::testing::Test {
 public:  // for the table of cases
  // The table test also calls this by hand for each case, so it must rebuild the file at path_ and
  // reopen db_ on it. Every case then starts from the same two categories and three accounts.
  void SetUp() override {
    PswDatabase made;
    ASSERT_EQ(made.Create(path_, SecureString("pw")), 0);
    const CategoryRecord* web = made.AddCategory("Web").record;
    made.AddAccount(*web, Texts("mail"));
    made.AddAccount(*web, Texts("shop"));
    made.AddAccount(*made.AddCategory("Bank").record, Texts("card"));
    // The guard is set before db_ opens the file; the lock tests below expect kFileBusy from saves
    // made while another fs::FileLock holds it.
    db_.SetSaveGuard(SaveGuard::kLockedUnchangedFile, 50ms);
    ASSERT_EQ(db_.Open(path_, SecureString("pw")), 0);
  }

  // Another program's change, made through a model of its own.
  void Elsewhere(const std::function<void(PswDatabase&)>& change) { change(*Reopen(path_, "pw")); }
  void AddElsewhere(const char* category, const char* name) {
    // The category is dereferenced unchecked, so it must exist in the file as the other model
    // reads it.
    Elsewhere([&](PswDatabase& other) { other.AddAccount(*other.FindCategoryByName(category), Texts(name)); });
  }

  const CategoryRecord& Category(const char* name) { return *db_.FindCategoryByName(name); }
  const AccountRecord& Account(const char* category, const char* name) {
    // Both lookups go through db_'s records as they are now, so after a reload they find records
    // of the reloaded version.
    return *PswDatabase::FindAccountByName(Category(category), name);
  }

  // Makes a change as the window does: on the records it shows, then settled.
  CatchUpResult Make(const std::function<int(PswDatabase&)>& now, DatabaseChange again) {
    // The change runs on db_ first, and its message goes to Settle together with the repeatable
    // form. That form is what runs again when the save meets a different version on disk.
    return changes_.Settle(db_, now(db_), std::move(again));
  }

  // Reads through a fresh model, so it shows the saved file and not db_'s records.
  std::string InFile() { return Contents(*Reopen(path_, "pw")); }

  // Members are built in declaration order, so dir_ must come before path_, which is taken from
  // it. dir_ is also destroyed last, after db_.
  TempDir dir_;
  std::string path_ = dir_.File("vault.psw");
  PswDatabase db_;
  UnsavedChanges changes_;
};

TEST_F(UnsavedChangesTest, EachKindOfChangeIsMadeAgainOnTheVersionThatCameMeanwhile) {
  struct Case {
    const char* what;
    std::function<CatchUpResult(UnsavedChangesTest&)> make;
    // For example, "move category up" expects Bank above Web, with "new" already in Web.
    const char* expected;  // the file afterwards; "new" was added elsewhere first
  };
  const Case cases[] = {
      {"add category",
       [](UnsavedChangesTest& t) {
         return t.Make([](PswDatabase& db) { return db.AddCategory("Mine").message; },
                       repeatable::AddCategory(SecureString("Mine")));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n<Bank> (card||||)\n<Mine>\n"},
      {"add account",
       [](UnsavedChangesTest& t) {
         // The place is taken from db_ before the change, while db_ still holds the version
         // without "new". The repeat must find Bank by this place in the version read later.
         auto place = PlaceOf(t.db_, t.Category("Bank"));
         return t.Make([&](PswDatabase& db) { return db.AddAccount(t.Category("Bank"), Texts("loan")).message; },
                       repeatable::AddAccount(place, Texts("loan")));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n<Bank> (card||||) (loan||||)\n"},
      {"rename category",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Bank"));
         return t.Make([&](PswDatabase& db) { return db.RenameCategory(t.Category("Bank"), "Money"); },
                       repeatable::RenameCategory(place, SecureString("Money")));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n<Money> (card||||)\n"},
      {"edit account",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Web"), t.Account("Web", "shop"));
         // Texts fill the name and then the following fields in order, as (shop|me|secret||) in
         // the expected file shows.
         const auto texts = Texts("shop", "me", "secret");
         return t.Make(
             [&](PswDatabase& db) { return db.EditAccount(t.Category("Web"), t.Account("Web", "shop"), texts); },
             repeatable::EditAccount(place, texts));
       },
       "<Web> (mail||||) (shop|me|secret||) (new||||)\n<Bank> (card||||)\n"},
      {"delete account",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Web"), t.Account("Web", "mail"));
         return t.Make(
             [&](PswDatabase& db) { return db.DeleteAccount(t.Category("Web"), t.Account("Web", "mail")).message; },
             repeatable::DeleteAccount(place));
       },
       "<Web> (shop||||) (new||||)\n<Bank> (card||||)\n"},
      {"delete category",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Bank"));
         return t.Make([&](PswDatabase& db) { return db.DeleteCategory(t.Category("Bank")); },
                       repeatable::DeleteCategory(place));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n"},
      {"move account down",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Web"), t.Account("Web", "mail"));
         return t.Make(
             [&](PswDatabase& db) {
               return db.MoveAccount(t.Category("Web"), t.Account("Web", "mail"), MoveDirection::kDown).message;
             },
             repeatable::MoveAccount(place, MoveDirection::kDown));
       },
       "<Web> (shop||||) (mail||||) (new||||)\n<Bank> (card||||)\n"},
      {"move category up",
       [](UnsavedChangesTest& t) {
         auto place = PlaceOf(t.db_, t.Category("Bank"));
         return t.Make([&](PswDatabase& db) { return db.MoveCategory(t.Category("Bank"), MoveDirection::kUp).message; },
                       repeatable::MoveCategory(place, MoveDirection::kUp));
       },
       "<Bank> (card||||)\n<Web> (mail||||) (shop||||) (new||||)\n"},
      {"paste account",
       [](UnsavedChangesTest& t) {
         auto source = PlaceOf(t.db_, t.Category("Web"), t.Account("Web", "mail"));
         auto target = PlaceOf(t.db_, t.Category("Bank"));
         // Source and target are both places in db_'s version; the copy of mail ends up last in
         // Bank.
         return t.Make(
             [&](PswDatabase& db) { return db.PasteAccount(t.Account("Web", "mail"), t.Category("Bank")).message; },
             repeatable::PasteAccount(source, target));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n<Bank> (card||||) (mail||||)\n"},
      {"paste category",
       [](UnsavedChangesTest& t) {
         auto source = PlaceOf(t.db_, t.Category("Web"));
         // The repeat copies Web as it is in the reloaded version, so the copy carries "new" too.
         return t.Make([&](PswDatabase& db) { return db.PasteCategory(t.Category("Web")).message; },
                       repeatable::PasteCategory(source));
       },
       "<Web> (mail||||) (shop||||) (new||||)\n<Bank> (card||||)\n<Web> (mail||||) (shop||||) (new||||)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // changes_ is not rebuilt between cases, so the Empty() check at the end of each case also
    // guards the next one.
    SetUp();
    // Each case's save thus finds a version it did not read, which forces the reload and the
    // repeat.
    AddElsewhere("Web", "new");
    const CatchUpResult result = c.make(*this);
    EXPECT_EQ(result.message, 0);
    EXPECT_TRUE(result.reloaded);
    // Nothing is refused and nothing is left waiting, and the disk and db_ hold the same text.
    EXPECT_EQ(result.refused, 0u);
    EXPECT_TRUE(changes_.Empty());
    EXPECT_EQ(InFile(), c.expected);
    EXPECT_EQ(Contents(db_), c.expected);
  }
}

TEST_F(UnsavedChangesTest, AChangeWhoseRecordIsGoneIsRefusedAndTheFileStaysTheirs) {
  // The place refers to category "Web", which the other program then renames.
  const auto place = PlaceOf(db_, Category("Web"), Account("Web", "shop"));
  Elsewhere([](PswDatabase& other) { other.RenameCategory(*other.FindCategoryByName("Web"), "Sites"); });
  // Their bytes are kept so the test can check that the refusal writes nothing.
  const std::string theirs = ReadFile(path_);

  const CatchUpResult result =
      Make([&](PswDatabase& db) { return db.EditAccount(Category("Web"), Account("Web", "shop"), Texts("shop", "x")); },
           repeatable::EditAccount(place, Texts("shop", "x")));
  EXPECT_EQ(result.message, 0);
  EXPECT_TRUE(result.reloaded);
  // The edit finds no record at its place in their version, so it is counted as refused and
  // dropped. db_ then shows their version without the edit.
  EXPECT_EQ(result.refused, 1u);
  EXPECT_TRUE(changes_.Empty());
  EXPECT_EQ(ReadFile(path_), theirs);
  EXPECT_EQ(Contents(db_), "<Sites> (mail||||) (shop||||)\n<Bank> (card||||)\n");
}

// Two accounts of one name: the one at the change's position is the one changed.
TEST_F(UnsavedChangesTest, OfTwoRecordsWithOneNameTheOneAtThePlaceIsChanged) {
  // A second "mail" now sits last in Web; the catch-up loads it into db_ so its place can be
  // taken.
  Elsewhere([](PswDatabase& other) { other.AddAccount(*other.FindCategoryByName("Web"), Texts("mail")); });
  ASSERT_EQ(changes_.CatchUp(db_).message, 0);
  // Web is the first category, so back() is the later of the two "mail" accounts.
  const AccountRecord& second = db_.Categories().front().accounts.back();
  const auto place = PlaceOf(db_, Category("Web"), second);
  // A change in Bank makes the save meet another version again.
  AddElsewhere("Bank", "new");
  EXPECT_EQ(Make([&](PswDatabase& db) { return db.EditAccount(Category("Web"), second, Texts("mail", "two")); },
                 repeatable::EditAccount(place, Texts("mail", "two")))
                .message,
            0);
  // Only the second "mail" gets "two", which shows that the place picks between equal names.
  EXPECT_EQ(InFile(), "<Web> (mail||||) (shop||||) (mail|two|||)\n<Bank> (card||||) (new||||)\n");
}

TEST_F(UnsavedChangesTest, ChangesThatCouldNotBeSavedAreMadeOnceEachOnTheNextVersion) {
  {
    fs::FileLock other;
    // Holding the lock in this scope makes both saves fail with kFileBusy. The changes stay in db_
    // and wait, and the disk keeps its bytes.
    ASSERT_EQ(other.Acquire(path_), fs::FileLock::Result::kLocked);
    const std::string before = ReadFile(path_);
    EXPECT_EQ(Make([](PswDatabase& db) { return db.AddCategory("One").message; },
                   repeatable::AddCategory(SecureString("One")))
                  .message,
              database_message::kFileBusy);
    const auto place = PlaceOf(db_, Category("Web"), Account("Web", "mail"));
    EXPECT_EQ(
        Make([&](PswDatabase& db) { return db.EditAccount(Category("Web"), Account("Web", "mail"), Texts("post")); },
             repeatable::EditAccount(place, Texts("post")))
            .message,
        database_message::kFileBusy);
    EXPECT_EQ(changes_.Count(), 2u);
    EXPECT_EQ(ReadFile(path_), before);
  }
  // The holder wrote a version of its own: the two changes go onto it.
  AddElsewhere("Bank", "new");
  // Once the lock is gone and "new" has been written elsewhere, the catch-up reloads and makes
  // each waiting change once: mail becomes post and One is appended.
  const CatchUpResult result = changes_.CatchUp(db_);
  EXPECT_EQ(result.message, 0);
  EXPECT_TRUE(result.reloaded);
  EXPECT_TRUE(changes_.Empty());
  EXPECT_EQ(InFile(), "<Web> (post||||) (shop||||)\n<Bank> (card||||) (new||||)\n<One>\n");

  // Nothing changed since: a catch-up reads nothing.
  EXPECT_FALSE(changes_.CatchUp(db_).reloaded);
}

// The file changes again while the changes are made once more: the ones already
// saved are not made a second time.
TEST_F(UnsavedChangesTest, AChangeAlreadySavedIsNotMadeAgainWhenTheFileChangesOnceMore) {
  int runs = 0;
  // second writes "between" elsewhere only on its first run. The file therefore changes during the
  // catch-up itself, and the retry can still get through.
  bool interfered = false;
  UnsavedChanges changes;
  // runs counts how often the repeat of First is made; the direct AddCategory calls below do not
  // touch it.
  const DatabaseChange first = [&](PswDatabase& db) -> std::optional<int> {
    ++runs;
    return db.AddCategory("First").message;
  };
  const DatabaseChange second = [&](PswDatabase& db) -> std::optional<int> {
    if (!interfered) {
      interfered = true;
      AddElsewhere("Bank", "between");
    }
    return db.AddCategory("Second").message;
  };
  {
    fs::FileLock other;
    ASSERT_EQ(other.Acquire(path_), fs::FileLock::Result::kLocked);
    // Under the lock, both settles leave their changes waiting in the local changes.
    changes.Settle(db_, db_.AddCategory("First").message, first);
    changes.Settle(db_, db_.AddCategory("Second").message, second);
  }
  AddElsewhere("Bank", "new");
  const CatchUpResult result = changes.CatchUp(db_);
  EXPECT_EQ(result.message, 0);
  // A single run means First, saved before "between" arrived, was not made again on the later
  // version. The file holds First and Second once each, after "between".
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(InFile(), "<Web> (mail||||) (shop||||)\n<Bank> (card||||) (new||||) (between||||)\n<First>\n<Second>\n");
}

TEST_F(UnsavedChangesTest, AFileThatNoLongerOpensIsNeverWritten) {
  // After the re-key elsewhere, "pw" no longer opens the file.
  Elsewhere([](PswDatabase& other) { other.ChangePassword(SecureString("other")); });
  const std::string theirs = ReadFile(path_);
  const CatchUpResult result = Make([](PswDatabase& db) { return db.AddCategory("Mine").message; },
                                    repeatable::AddCategory(SecureString("Mine")));
  // The change is neither saved nor followed by a read: the message is kNoLongerOpens, and the
  // file keeps their bytes, also after a further catch-up.
  EXPECT_EQ(result.message, database_message::kNoLongerOpens);
  EXPECT_FALSE(result.reloaded);
  EXPECT_EQ(ReadFile(path_), theirs);
  EXPECT_EQ(changes_.CatchUp(db_).message, database_message::kNoLongerOpens);
  EXPECT_EQ(ReadFile(path_), theirs);
}

TEST_F(UnsavedChangesTest, AFileThatIsNotThereIsLeftAloneUntilItComesBack) {
  const std::string ours = ReadFile(path_);
  // While the file is moved away, a catch-up reads nothing and reports no reload.
  std::filesystem::rename(path_, dir_.File("elsewhere"));
  EXPECT_FALSE(changes_.CatchUp(db_).reloaded);
  std::filesystem::rename(dir_.File("elsewhere"), path_);
  EXPECT_FALSE(changes_.CatchUp(db_).reloaded);  // the same version under the same inode
  EXPECT_EQ(ReadFile(path_), ours);

  // Gone for good: it holds no other program's change, and the next change writes it anew.
  std::filesystem::remove(path_);
  // With the file removed, the save writes db_'s version plus Mine.
  EXPECT_EQ(Make([](PswDatabase& db) { return db.AddCategory("Mine").message; },
                 repeatable::AddCategory(SecureString("Mine")))
                .message,
            0);
  EXPECT_EQ(InFile(), "<Web> (mail||||) (shop||||)\n<Bank> (card||||)\n<Mine>\n");
}

// A new password whose save did not get through has not reached the file: the file
// is read again with the old one, and the re-key is made again on that version.
TEST_F(UnsavedChangesTest, APasswordChangeThatWasNotSavedIsMadeAgainOnTheNextVersion) {
  {
    fs::FileLock other;
    ASSERT_EQ(other.Acquire(path_), fs::FileLock::Result::kLocked);
    // The re-key is made on db_, but the lock refuses its save, so the file stays under "pw".
    EXPECT_EQ(Make([](PswDatabase& db) { return db.ChangePassword(SecureString("new")); },
                   repeatable::ChangePassword(SecureString("new")))
                  .message,
              database_message::kFileBusy);
  }
  AddElsewhere("Bank", "loan");
  // The catch-up reads the new version with the old password, repeats the re-key on it and saves.
  // The file then opens with "new" and holds "loan".
  const CatchUpResult result = changes_.CatchUp(db_);
  EXPECT_EQ(result.message, 0);
  EXPECT_TRUE(result.reloaded);
  EXPECT_EQ(Contents(*Reopen(path_, "new")), "<Web> (mail||||) (shop||||)\n<Bank> (card||||) (loan||||)\n");
}

}  // namespace
}  // namespace quillet
