// Taking a change back and making it again: each kind of change, undone, leaves the
// lists and the file as they were before it, and redone as they were after it; a step
// whose record another program removed is refused and writes nothing; the stacks keep
// their order and forget what a new change makes obsolete.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "database/edit_undo.h"
#include "database/password_database.h"
#include "database/record_place.h"
#include "database/repeatable_changes.h"
#include "database/unsaved_changes.h"
#include "database_test_support.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using test::Contents;
using test::Reopen;
using test::TempDir;
using test::Texts;

// "vault.psw" (password "pw"): "Web" with "mail" and "shop", "Bank" with "card", open
// with the guard the window uses.
class EditUndoTest : public ::testing::Test {
 public:  // for the table of cases
  // Builds the file through a separate model `made`, then opens `db_` on what it wrote, so each
  // test starts with `db_` matching the file; a change another program saves afterwards makes
  // `db_`'s next save return kChangedOnDisk.
  void SetUp() override {
    PswDatabase made;
    ASSERT_EQ(made.Create(path_, SecureString("pw")), 0);
    const CategoryRecord* web = made.AddCategory("Web").record;
    made.AddAccount(*web, Texts("mail", "me", "secret1", "https://mail"));
    made.AddAccount(*web, Texts("shop", "buyer", "secret2"));
    // The CR LF inside this remark means every comparison of the file's contents also checks that
    // a line break in a remark survives each undo, redo and reload.
    made.AddAccount(*made.AddCategory("Bank").record, Texts("card", "", "1234", "", "pin\r\nline"));
    // 50ms bounds how long a save waits for another holder of the lock before it gives up with
    // kFileBusy.
    db_.SetSaveGuard(SaveGuard::kLockedUnchangedFile, 50ms);
    ASSERT_EQ(db_.Open(path_, SecureString("pw")), 0);
  }

  // `Category` and `Account` dereference without a check: the names must exist in the current
  // lists, so a case may call them only before a record is deleted or renamed.
  const CategoryRecord& Category(const char* name) { return *db_.FindCategoryByName(name); }
  const AccountRecord& Account(const char* category, const char* name) {
    return *PswDatabase::FindAccountByName(Category(category), name);
  }
  // Reads through a fresh model, so it shows what was saved, not `db_`'s lists; comparing it with
  // Contents(db_) proves a step also wrote the file.
  std::string OnDisk() { return Contents(*Reopen(path_, "pw")); }

  TempDir dir_;
  std::string path_ = dir_.File("vault.psw");
  PswDatabase db_;
};

// Makes a change on the database and gives the step that takes it back.
using MakeChange = std::function<EditStep(EditUndoTest&, PswDatabase&)>;

// `name` becomes the suffix of each generated test name at the instantiation below, so it holds
// only letters, digits and underscores.
struct Case {
  const char* name;
  MakeChange change;
};

class EditUndoKinds : public EditUndoTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EditUndoKinds, UndoRestoresTheListsAndTheFileAndRedoMakesTheChangeAgain) {
  // Taken with sequence numbers, so an undo must bring back the same numbers as well as the texts;
  // `after` is taken without them, so a redo has to match only texts and order.
  const std::string before = Contents(db_.Categories(), true);
  const EditStep step = GetParam().change(*this, db_);
  const std::string after = Contents(db_);
  // Fails the case if its change left nothing visible, since an undo of a no-op would pass
  // trivially.
  ASSERT_NE(Contents(db_.Categories(), true), before);
  ASSERT_EQ(OnDisk(), Contents(db_));

  // Two rounds on one step show that a step can be undone and redone again and again, not just
  // once.
  for (int round = 0; round < 2; ++round) {
    // 0 is database_message::kNone; std::nullopt would mean the step refused without writing.
    ASSERT_EQ(step.undo(db_), std::optional<int>(0));
    EXPECT_EQ(Contents(db_.Categories(), true), before) << "round " << round;
    EXPECT_EQ(OnDisk(), Contents(db_));
    ASSERT_EQ(step.redo(db_), std::optional<int>(0));
    EXPECT_EQ(Contents(db_), after) << "round " << round;
    EXPECT_EQ(OnDisk(), after);
  }
}

const Case kCases[] = {
    {"AddCategory",
     [](EditUndoTest&, PswDatabase& db) {
       // Sizes must be taken before any addition: Appended treats what lies past them in the lists
       // after the change as the addition.
       const ListSizes before = SizesOf(db);
       db.AddCategory("New");
       return edit_steps::Appended(before, db);
     }},
    {"AddAccount",
     [](EditUndoTest&, PswDatabase& db) {
       const ListSizes before = SizesOf(db);
       db.AddAccount(*db.FindCategoryByName("Web"), Texts("forum", "x", "y"));
       return edit_steps::Appended(before, db);
     }},
    {"PasteAccountIntoItsOwnCategory",
     [](EditUndoTest&, PswDatabase& db) {
       const ListSizes before = SizesOf(db);
       const CategoryRecord& web = *db.FindCategoryByName("Web");
       // Pasting "mail" into "Web" appends a copy after "shop", so it is undone as an addition
       // too.
       db.PasteAccount(*PswDatabase::FindAccountByName(web, "mail"), web);
       return edit_steps::Appended(before, db);
     }},
    {"PasteCategory",
     [](EditUndoTest&, PswDatabase& db) {
       const ListSizes before = SizesOf(db);
       db.PasteCategory(*db.FindCategoryByName("Web"));
       return edit_steps::Appended(before, db);
     }},
    {"ImportIntoOldAndNewCategories",
     [](EditUndoTest&, PswDatabase& db) {
       // One Appended step covers additions to two old categories, a new category with an account
       // and an empty new category.
       const ListSizes before = SizesOf(db);
       db.AddAccount(*db.FindCategoryByName("Bank"), Texts("card_NEW", "", "999"));
       db.AddAccount(*db.FindCategoryByName("Web"), Texts("mail_NEW"));
       db.AddAccount(*db.AddCategory("Shops").record, Texts("a"));
       db.AddCategory("Empty");
       return edit_steps::Appended(before, db);
     }},
    {"RenameCategory",
     [](EditUndoTest& t, PswDatabase& db) {
       // The place is read while the category is still called "Bank"; the step is told the new
       // name.
       const CategoryPlace place = PlaceOf(db, t.Category("Bank"));
       db.RenameCategory(t.Category("Bank"), "Money");
       return edit_steps::RenamedCategory(place, SecureString("Money"));
     }},
    {"EditAccount",
     [](EditUndoTest& t, PswDatabase& db) {
       const AccountRecord& shop = t.Account("Web", "shop");
       const AccountPlace place = PlaceOf(db, t.Category("Web"), shop);
       const AccountTexts texts = Texts("store", "buyer2", "new secret", "https://store", "note");
       // The step is made before the edit, while `shop` still holds its old texts.
       EditStep step = edit_steps::EditedAccount(place, shop, texts);
       db.EditAccount(t.Category("Web"), shop, texts);
       return step;
     }},
    {"DeleteFirstAccount",
     [](EditUndoTest& t, PswDatabase& db) {
       // Place and step are taken before the delete, while `t.Account` can still find "mail".
       const AccountPlace place = PlaceOf(db, t.Category("Web"), t.Account("Web", "mail"));
       EditStep step = edit_steps::DeletedAccount(place, t.Account("Web", "mail"));
       db.DeleteAccount(t.Category("Web"), t.Account("Web", "mail"));
       return step;
     }},
    {"DeleteCategoryWithItsAccounts",
     [](EditUndoTest& t, PswDatabase& db) {
       const CategoryPlace place = PlaceOf(db, t.Category("Web"));
       // The category step is made from "Web" with both its accounts, before DeleteCategory
       // removes them.
       EditStep step = edit_steps::DeletedCategory(place, t.Category("Web"));
       db.DeleteCategory(t.Category("Web"));
       return step;
     }},
    {"MoveAccountUp",
     [](EditUndoTest& t, PswDatabase& db) {
       // "shop" is second in "Web", so moving it up gives the order shop, mail.
       const AccountPlace place = PlaceOf(db, t.Category("Web"), t.Account("Web", "shop"));
       db.MoveAccount(t.Category("Web"), t.Account("Web", "shop"), MoveDirection::kUp);
       return edit_steps::MovedAccount(place, MoveDirection::kUp);
     }},
    {"MoveCategoryDown",
     [](EditUndoTest& t, PswDatabase& db) {
       // "Web" is the first of two categories, so moving it down puts "Bank" first.
       const CategoryPlace place = PlaceOf(db, t.Category("Web"));
       db.MoveCategory(t.Category("Web"), MoveDirection::kDown);
       return edit_steps::MovedCategory(place, MoveDirection::kDown);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, EditUndoKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Taking back an edit of the second format puts its extra fields and one-time code
// back as they were, in the lists and in the file.
TEST(EditUndoExtras, UndoRestoresFieldsAndCode) {
  TempDir dir;
  const std::string path = dir.File("v2.psw");
  PswDatabase db;
  // The database is made in the second format because only that format holds extra fields and a
  // one-time code.
  db.SetNewKeyCost(vault::kKdfFloor);
  ASSERT_EQ(db.Create(path, SecureString("pw"), DatabaseFormat::kFormat2), 0);
  const CategoryRecord& web = *db.AddCategory("Web").record;
  AccountTexts texts = Texts("mail");
  SetExtraField(texts, "PIN", "1234", true);
  texts.oneTimeCode.assign("otpauth://totp/mail?secret=JBFHX9CSUMMI2IFV");
  const AccountRecord& mail = *db.AddAccount(web, texts).record;
  const std::string before = Contents(db);
  // Starts from the stored texts, then removes the protected "PIN", adds an unprotected "Note" and
  // clears the code, so every second-format part differs after the edit.
  AccountTexts edited = mail;
  RemoveExtraField(edited, "PIN");
  SetExtraField(edited, "Note", "n", false);
  edited.oneTimeCode.clear();
  const EditStep step = edit_steps::EditedAccount(PlaceOf(db, web, mail), mail, edited);
  ASSERT_EQ(db.EditAccount(web, mail, edited), 0);
  const std::string after = Contents(db);
  ASSERT_NE(after, before);
  ASSERT_EQ(step.undo(db), std::optional<int>(0));
  EXPECT_EQ(Contents(db), before);
  // The reopened file shows the undo was saved, not only applied to the lists.
  EXPECT_EQ(Contents(*Reopen(path, "pw")), before);
  ASSERT_EQ(step.redo(db), std::optional<int>(0));
  EXPECT_EQ(Contents(*Reopen(path, "pw")), after);
}

// What another program does, through a model of its own.
void Elsewhere(const std::string& path, const std::function<void(PswDatabase&)>& change) {
  // The model from Reopen lives only until the end of this statement, and its change is saved
  // before Elsewhere returns.
  change(*Reopen(path, "pw"));
}

TEST_F(EditUndoTest, AStepWhoseRecordAnotherProgramDeletedIsRefusedAndWritesNothing) {
  const AccountPlace place = PlaceOf(db_, Category("Web"), Account("Web", "shop"));
  const EditStep step = edit_steps::DeletedAccount(place, Account("Web", "shop"));
  // `db_` saves the delete, so its digest now matches the file again before the other program
  // writes.
  ASSERT_EQ(db_.DeleteAccount(Category("Web"), Account("Web", "shop")).message, 0);
  Elsewhere(path_, [](PswDatabase& other) { other.DeleteCategory(*other.FindCategoryByName("Web")); });
  const std::string theirs = OnDisk();

  // The window's save meets the other version: the file is read again, and the step,
  // made once more on it, finds no "Web".
  UnsavedChanges unsaved;
  // The guarded save meets the other version: the undo reports kChangedOnDisk and writes nothing.
  const std::optional<int> first = step.undo(db_);
  ASSERT_EQ(first, std::optional<int>(database_message::kChangedOnDisk));
  // Settle is given that message and the step's undo; it reloads and runs the undo again on the
  // fresh lists, where the missing "Web" makes it refuse, counted in `refused`.
  const CatchUpResult result = unsaved.Settle(db_, *first, step.undo);
  EXPECT_TRUE(result.reloaded);
  EXPECT_EQ(result.refused, 1u);
  EXPECT_EQ(OnDisk(), theirs);
  // After the reload the lists equal the file: the other program's version wins whole.
  EXPECT_EQ(Contents(db_), theirs);
  // On the lists as they are now, the step refuses at once.
  EXPECT_EQ(step.undo(db_), std::nullopt);
  EXPECT_EQ(OnDisk(), theirs);
}

TEST_F(EditUndoTest, TakingAnAdditionBackRemovesOnlyItsOwnRecords) {
  ListSizes before = SizesOf(db_);
  db_.AddAccount(Category("Web"), Texts("forum"));
  const EditStep added = edit_steps::Appended(before, db_);
  // Another program appends an account of the same name after it, and one more.
  Elsewhere(path_, [](PswDatabase& other) {
    other.AddAccount(*other.FindCategoryByName("Web"), Texts("forum", "theirs"));
    other.AddAccount(*other.FindCategoryByName("Web"), Texts("wiki"));
  });
  UnsavedChanges unsaved;
  // The first undo meets the changed file and returns a message, dereferenced here as it is never
  // nullopt in this case; Settle reloads and runs the undo again.
  const CatchUpResult result = unsaved.Settle(db_, *added.undo(db_), added.undo);
  EXPECT_EQ(result.refused, 0u);
  // Their "forum" (user "theirs") and "wiki" stay, so the undo removed only the record `db_`
  // added, not the first one of the same name.
  EXPECT_EQ(OnDisk(),
            "<Web> (mail|me|secret1|https://mail|) (shop|buyer|secret2||) (forum|theirs|||) (wiki||||)\n"
            "<Bank> (card||1234||pin\r\nline)\n");

  // An addition whose record is gone refuses, all of it: nothing is removed.
  before = SizesOf(db_);
  db_.AddAccount(Category("Bank"), Texts("a"));
  db_.AddAccount(Category("Bank"), Texts("b"));
  const EditStep two = edit_steps::Appended(before, db_);
  // Deleting "b" leaves only part of the two-account addition in the lists.
  db_.DeleteAccount(Category("Bank"), Account("Bank", "b"));
  const std::string now = OnDisk();
  // With part of the addition gone, the undo refuses entirely: "a" is not removed either.
  EXPECT_EQ(two.undo(db_), std::nullopt);
  EXPECT_EQ(OnDisk(), now);
  EXPECT_EQ(Contents(db_), now);
}

TEST(EditUndoStacks, NewestFirstAndANewChangeForgetsWhatWasUndone) {
  std::string log;
  // Each step logs its undo as "-name" and its redo as "+name", so the log shows the order in
  // which steps ran.
  const auto step = [&log](const std::string& name) {
    return EditStep{[&log, name](PswDatabase&) -> std::optional<int> {
                      log += "-" + name;
                      return 0;
                    },
                    [&log, name](PswDatabase&) -> std::optional<int> {
                      log += "+" + name;
                      return 0;
                    }};
  };
  PswDatabase db;
  EditUndo steps;
  EXPECT_FALSE(steps.CanUndo());
  steps.Record(step("a"));
  steps.Record(step("b"));
  // Two undos take "b" then "a", newest first; Undone puts each onto the redo stack.
  for (int i = 0; i < 2; ++i) {
    EditStep taken = steps.TakeUndo();
    taken.undo(db);
    steps.Undone(std::move(taken));
  }
  EXPECT_FALSE(steps.CanUndo());
  // The redo stack gives back "a", the last step undone, leaving "b" still redoable.
  EditStep again = steps.TakeRedo();
  again.redo(db);
  steps.Redone(std::move(again));
  EXPECT_EQ(log, "-b-a+a");
  EXPECT_TRUE(steps.CanRedo());
  // Recording a new step empties the redo stack, so "b" can no longer be redone.
  steps.Record(step("c"));
  EXPECT_FALSE(steps.CanRedo());

  // The undo stack already holds "a" and "c"; after kMaxSteps + 5 more, only the newest kMaxSteps
  // remain.
  for (std::size_t i = 0; i < EditUndo::kMaxSteps + 5; ++i) steps.Record(step(std::to_string(i)));
  std::size_t count = 0;
  while (steps.CanUndo()) {
    // Taken steps are discarded without running, so the log no longer changes.
    steps.TakeUndo();
    ++count;
  }
  EXPECT_EQ(count, EditUndo::kMaxSteps);
  steps.Record(step("d"));
  // Clear empties both stacks.
  steps.Clear();
  EXPECT_FALSE(steps.CanUndo());
  EXPECT_FALSE(steps.CanRedo());
}

}  // namespace
}  // namespace quillet
