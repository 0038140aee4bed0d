// Editing operations of the database model: numbering, history, deletes, moves,
// paste, refused texts and the search.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "database_test_support.h"
#include "text/code_page.h"

namespace quillet {
namespace {

using test::Contents;
using test::Outline;
using test::ReadFile;
using test::Reopen;
using test::Str;
using test::Texts;

class DatabaseModel : public ::testing::Test {
 protected:
  // SetUp creates the file before each test body runs, so ReadFile and Reopen always find a
  // database on disk, and every later comparison with it shows what the mutating calls wrote.
  void SetUp() override { ASSERT_EQ(db.Create(path, SecureString("pw")), 0); }
  // A record that is not there ends the test: nothing may read through the null.
  template <class Record>
  static const Record& Found(const Record* record, const std::string& name) {
    // It throws instead of using ASSERT because gtest's ASSERT macros only work in functions
    // returning void, and Found returns a reference; gtest catches the exception and reports it as
    // a failure of the running test.
    if (record == nullptr) throw std::logic_error("no record named " + name);
    return *record;
  }
  const CategoryRecord& Category(const std::string& name) { return Found(db.FindCategoryByName(name), name); }
  const AccountRecord& Account(const std::string& category, const std::string& name) {
    // The account is searched only within the named category, so same-named accounts elsewhere do
    // not interfere.
    return Found(PswDatabase::FindAccountByName(Category(category), name), name);
  }
  void AddAccounts(const std::string& category, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // Each account gets the texts (name, name + "-user"); for example "third" gets account
      // "third-user", which is why history lines read [third][third-user]. A failed ASSERT here
      // returns only from this helper, and the calling test goes on.
      ASSERT_EQ(db.AddAccount(Category(category), Texts(name, name + std::string("-user"))).message, 0);
    }
  }
  // The file holds what memory holds (sequence numbers aside, which a load renews).
  void ExpectSaved() { EXPECT_EQ(Contents(*Reopen(path, "pw")), Contents(db)); }

  // Members are built in declaration order, so dir exists before path is computed from it. They
  // are destroyed in reverse order, so db is destroyed before dir.
  test::TempDir dir;
  std::string path = dir.File("db.psw");
  PswDatabase db;
};

// In memory a new record takes a number past the highest one used, and gaps left by deletes are
// not filled. Only a load numbers records 1..n again in their current order.
TEST_F(DatabaseModel, AppendsNumberedRecordsAndRenumbersOnlyOnLoad) {
  for (const char* name : {"A", "B", "C"}) ASSERT_EQ(db.AddCategory(name).message, 0);
  AddAccounts("A", {"a1", "a2", "a3"});
  EXPECT_EQ(Outline(db), "A#1[a1#1,a2#2,a3#3] B#2[] C#3[]");

  ASSERT_EQ(db.DeleteCategory(Category("B")), 0);
  ASSERT_EQ(db.DeleteAccount(Category("A"), Account("A", "a2")).message, 0);
  ASSERT_EQ(db.AddCategory("D").message, 0);
  AddAccounts("A", {"a4"});
  EXPECT_EQ(Outline(db), "A#1[a1#1,a3#3,a4#4] C#3[] D#4[]");
  // Reopen loads a separate copy. The numbers in db itself stay as they were, so the next
  // additions get #5 and not #4.
  EXPECT_EQ(Outline(*Reopen(path, "pw")), "A#1[a1#1,a3#2,a4#3] C#2[] D#3[]");

  // Two categories, and two accounts of one category, may bear the same name.
  ASSERT_EQ(db.AddCategory("A").message, 0);
  AddAccounts("A", {"a1"});
  EXPECT_EQ(Outline(db), "A#1[a1#1,a3#3,a4#4,a1#5] C#3[] D#4[] A#5[]");
  // Contents is compared here rather than Outline, because the reloaded numbers differ from those
  // in memory.
  ExpectSaved();
}

TEST_F(DatabaseModel, RenameAndEditChangeTextsAndSave) {
  ASSERT_EQ(db.AddCategory("Old").message, 0);
  AddAccounts("Old", {"x"});
  ASSERT_EQ(db.RenameCategory(Category("Old"), "New"), 0);
  const AccountRecord& x = Account("New", "x");
  // treeItem is assigned through a const reference. The fake handle shows whether EditAccount
  // keeps the same record object.
  x.treeItem = reinterpret_cast<ViewHandle>(0x10);
  // Texts takes name, account, password, URL and remark in that order, as the Contents line below
  // shows. The CRLF in the remark is kept as it is.
  ASSERT_EQ(db.EditAccount(Category("New"), x, Texts("y", "u", "p", "http://h", "r\r\nr")), 0);
  EXPECT_EQ(Str(x.name), "y") << "edited in place";
  EXPECT_EQ(x.treeItem, reinterpret_cast<ViewHandle>(0x10));
  EXPECT_EQ(Contents(db), "<New> (y|u|p|http://h|r\r\nr)\n");
  EXPECT_TRUE(db.History().empty()) << "recording is off by default";
  ExpectSaved();
}

TEST_F(DatabaseModel, EditRecordsTheOldTextsOnEveryConfirm) {
  db.SetRecordHistory(true);
  ASSERT_EQ(db.AddCategory("Mail").message, 0);
  ASSERT_EQ(db.AddAccount(Category("Mail"), Texts("box", "me", "one", "", "")).message, 0);
  const AccountRecord& box = Account("Mail", "box");
  ASSERT_EQ(db.EditAccount(Category("Mail"), box, Texts("box", "me", "two", "", "")), 0);
  ASSERT_EQ(db.EditAccount(Category("Mail"), box, Texts("box", "me", "two", "", "")), 0);  // unchanged
  // Every confirmed edit records the texts it replaces, even when nothing changed. The newest
  // entry comes first: (1) holds "two", replaced by the second edit, and (2) holds "one". Entries
  // read [category][name][account][password][URL][remark].
  EXPECT_EQ(Str(db.HistoryText()), "(1)[Mail][box][me][two][][]\r\n(2)[Mail][box][me][one][][]");
  EXPECT_EQ(db.History().front().sequence, 1);
}

TEST_F(DatabaseModel, DeletingACategoryRecordsItsAccountsFirstToLast) {
  db.SetRecordHistory(true);
  ASSERT_EQ(db.AddCategory("A").message, 0);
  AddAccounts("A", {"first", "second", "third"});
  ASSERT_EQ(db.AddCategory("Z").message, 0);
  // The accounts are recorded first to last. Because the list shows the newest entry first,
  // "third" ends up as (1).
  ASSERT_EQ(db.DeleteCategory(Category("A")), 0);
  EXPECT_EQ(Str(db.HistoryText()),
            "(1)[A][third][third-user][][][]\r\n(2)[A][second][second-user][][][]\r\n"
            "(3)[A][first][first-user][][][]");
  // Z keeps #2, because a delete does not renumber the records left in memory.
  EXPECT_EQ(Outline(db), "Z#2[]");
  ExpectSaved();

  db.SetRecordHistory(false);
  AddAccounts("Z", {"z"});
  ASSERT_EQ(db.DeleteAccount(Category("Z"), Account("Z", "z")).message, 0);
  // Turning recording off stops new entries but keeps the three already there.
  EXPECT_EQ(db.History().size(), 3u) << "nothing recorded while recording is off";
}

TEST_F(DatabaseModel, DeletingAnAccountNamesTheNextSelection) {
  struct Case {
    std::initializer_list<const char*> accounts;
    const char* deleted;
    const char* selected;  // nullptr: none
  };
  // The next selection is the following account, or the preceding one when the last account is
  // deleted, or null when none is left.
  const Case cases[] = {
      {{"a", "b", "c"}, "b", "c"},
      {{"a", "b", "c"}, "c", "b"},
      {{"a", "b", "c"}, "a", "b"},
      {{"only"}, "only", nullptr},
  };
  for (const Case& c : cases) {
    // Each pass creates a new "T" and deletes it at the end, so Category("T") always finds the one
    // made in this pass.
    db.AddCategory("T");
    AddAccounts("T", c.accounts);
    const AccountDeleted result = db.DeleteAccount(Category("T"), Account("T", c.deleted));
    EXPECT_EQ(result.message, 0);
    if (c.selected == nullptr) {
      EXPECT_EQ(result.nextSelection, nullptr);
    } else {
      ASSERT_NE(result.nextSelection, nullptr);
      EXPECT_EQ(Str(result.nextSelection->name), c.selected);
    }
    ExpectSaved();
    db.DeleteCategory(Category("T"));
  }
}

TEST_F(DatabaseModel, MovingAccountsExchangesNeighboursAndTheirViewItems) {
  db.AddCategory("C");
  AddAccounts("C", {"x", "y", "z"});
  // The integers only serve as distinct handles to compare. The test never dereferences them.
  auto item = [](int i) { return reinterpret_cast<ViewHandle>(static_cast<std::uintptr_t>(i)); };
  int i = 1;
  // Items 1, 2 and 3 are handed out in list order: x, y, z.
  for (const AccountRecord& a : Category("C").accounts) a.treeItem = item(i++);

  // At the edges nothing changes and nothing is saved.
  const std::string before = ReadFile(path);
  EXPECT_FALSE(db.MoveAccount(Category("C"), Account("C", "x"), MoveDirection::kUp).moved);
  EXPECT_FALSE(db.MoveAccount(Category("C"), Account("C", "z"), MoveDirection::kDown).moved);
  // The file is compared byte for byte, so a refused move must not write at all.
  EXPECT_EQ(ReadFile(path), before);

  const AccountRecord& y = Account("C", "y");
  const auto up = db.MoveAccount(Category("C"), y, MoveDirection::kUp);
  ASSERT_TRUE(up.moved);
  EXPECT_EQ(up.message, 0);
  EXPECT_EQ(Str(up.neighbour->name), "x");
  // A move exchanges the positions of two records, and each record keeps its number.
  EXPECT_EQ(Outline(db), "C#1[y#2,x#1,z#3]") << "numbers untouched";
  // The view items stay in place while the records swap. For example, y (item 2) moves above x
  // (item 1): y takes item 1 and x takes item 2, so each item now shows the record at its row.
  EXPECT_EQ(y.treeItem, item(1)) << "the first item now shows y";
  EXPECT_EQ(up.neighbour->treeItem, item(2));
  ExpectSaved();

  const auto down = db.MoveAccount(Category("C"), y, MoveDirection::kDown);
  ASSERT_TRUE(down.moved);
  EXPECT_EQ(Outline(db), "C#1[x#1,y#2,z#3]");
  EXPECT_EQ(y.treeItem, item(2));
  ASSERT_TRUE(db.MoveAccount(Category("C"), y, MoveDirection::kDown).moved);
  EXPECT_EQ(Outline(db), "C#1[x#1,z#3,y#2]");
  EXPECT_EQ(y.treeItem, item(3));
  ExpectSaved();
}

// A category moves as a whole with its accounts. Its number and its view item behave like those of
// an account: the number goes with the record and the item stays at the row.
TEST_F(DatabaseModel, MovingCategoriesTakesTheirAccountsAlong) {
  for (const char* name : {"A", "B", "C"}) db.AddCategory(name);
  AddAccounts("A", {"a"});
  AddAccounts("C", {"c1", "c2"});
  Category("A").treeItem = reinterpret_cast<ViewHandle>(1);
  Category("B").treeItem = reinterpret_cast<ViewHandle>(2);
  Category("C").treeItem = reinterpret_cast<ViewHandle>(3);

  EXPECT_FALSE(db.MoveCategory(Category("A"), MoveDirection::kUp).moved);
  EXPECT_FALSE(db.MoveCategory(Category("C"), MoveDirection::kDown).moved);
  const auto moved = db.MoveCategory(Category("C"), MoveDirection::kUp);
  ASSERT_TRUE(moved.moved);
  EXPECT_EQ(Str(moved.neighbour->name), "B");
  EXPECT_EQ(Outline(db), "A#1[a#1] C#3[c1#1,c2#2] B#2[]");
  EXPECT_EQ(Category("C").treeItem, reinterpret_cast<ViewHandle>(2));
  EXPECT_EQ(Category("B").treeItem, reinterpret_cast<ViewHandle>(3));
  ASSERT_TRUE(db.MoveCategory(Category("A"), MoveDirection::kDown).moved);
  EXPECT_EQ(Outline(db), "C#3[c1#1,c2#2] A#1[a#1] B#2[]");
  // After a load the categories are numbered by their new positions: C, A, B become #1, #2, #3.
  EXPECT_EQ(Outline(*Reopen(path, "pw")), "C#1[c1#1,c2#2] A#2[a#1] B#3[]");
}

TEST_F(DatabaseModel, PasteDuplicatesWhatTheRecordHoldsNow) {
  db.SetRecordHistory(true);
  db.AddCategory("Src");
  db.AddCategory("Dst");
  AddAccounts("Src", {"gone", "acc"});
  // The delete and the edit are recorded before historyBefore is taken, so only the pastes are
  // measured against it.
  db.DeleteAccount(Category("Src"), Account("Src", "gone"));
  db.EditAccount(Category("Src"), Account("Src", "acc"), Texts("acc", "edited", "pw", "u", "r"));
  const std::size_t historyBefore = db.History().size();

  const auto intoOther = db.PasteAccount(Account("Src", "acc"), Category("Dst"));
  EXPECT_EQ(intoOther.message, 0);
  // The copy holds the edited account text "edited", not the text the account was created with.
  EXPECT_EQ(Str(intoOther.record->account), "edited");
  const auto intoOwn = db.PasteAccount(Account("Src", "acc"), Category("Src"));
  EXPECT_EQ(intoOwn.message, 0);
  // A pasted account gets a new number in its target category. Dst was empty, so its copy is #1.
  // In Src "gone" #1 was deleted and acc is #2, so the copy is #3.
  EXPECT_EQ(Outline(db), "Src#1[acc#2,acc#3] Dst#2[acc#1]");

  const auto copy = db.PasteCategory(Category("Src"));
  EXPECT_EQ(copy.message, 0);
  // The pasted category gets the next category number, #3, and its accounts keep their numbers.
  EXPECT_EQ(Outline(db), "Src#1[acc#2,acc#3] Dst#2[acc#1] Src#3[acc#2,acc#3]") << "copied accounts keep their numbers";
  // The copy has no view item yet; the handle is null until one is assigned.
  EXPECT_EQ(copy.record->treeItem, nullptr);
  EXPECT_EQ(db.History().size(), historyBefore) << "paste records nothing";
  ExpectSaved();
}

TEST_F(DatabaseModel, PastingTheOnlyCategoryGivesTwoEqualCategories) {
  db.AddCategory("Solo");
  AddAccounts("Solo", {"s1", "s2"});
  ASSERT_EQ(db.PasteCategory(Category("Solo")).message, 0);
  const auto& lists = db.Categories();
  ASSERT_EQ(lists.size(), 2u);
  // The copy and the original hold the same texts in the same order.
  EXPECT_EQ(Contents(db), "<Solo> (s1|s1-user|||) (s2|s2-user|||)\n<Solo> (s1|s1-user|||) (s2|s2-user|||)\n");
  ExpectSaved();
}

TEST_F(DatabaseModel, RefusesTextsThatCannotBeStoredAndChangesNothing) {
  db.AddCategory("C");
  AddAccounts("C", {"acc"});
  const std::string file = ReadFile(path);
  const std::string outline = Outline(db);
  // This builds seventeen two-byte characters, 34 bytes in all. That is over the 32-byte limit the
  // other 33-byte cases probe, even though it is only 17 characters.
  const std::string zhong17 = [] {
    std::string s;
    for (int i = 0; i < 17; ++i) s += "\xD6\xD0";
    return s;
  }();
  struct Case {
    const char* what;
    std::function<void()> operation;
    RecordField field;
    TextProblem::Kind kind;
  };
  const Case cases[] = {
      {"empty category name", [&] { db.AddCategory(""); }, RecordField::kCategoryName, TextProblem::kEmpty},
      {"33-byte category name", [&] { db.AddCategory(std::string(33, 'c')); }, RecordField::kCategoryName,
       TextProblem::kTooLong},
      {"17 Chinese characters", [&] { db.RenameCategory(Category("C"), zhong17); }, RecordField::kCategoryName,
       TextProblem::kTooLong},
      {"empty account name", [&] { db.AddAccount(Category("C"), Texts("")); }, RecordField::kName, TextProblem::kEmpty},
      {"33-byte name", [&] { db.AddAccount(Category("C"), Texts(std::string(33, 'n'))); }, RecordField::kName,
       TextProblem::kTooLong},
      {"33-byte account", [&] { db.AddAccount(Category("C"), Texts("n", std::string(33, 'a'))); },
       RecordField::kAccount, TextProblem::kTooLong},
      {"33-byte password",
       [&] { db.EditAccount(Category("C"), Account("C", "acc"), Texts("n", "", std::string(33, 'p'))); },
       RecordField::kPassword, TextProblem::kTooLong},
      {"129-byte URL", [&] { db.AddAccount(Category("C"), Texts("n", "", "", std::string(129, 'u'))); },
       RecordField::kUrl, TextProblem::kTooLong},
      {"769-byte remark", [&] { db.AddAccount(Category("C"), Texts("n", "", "", "", std::string(769, 'r'))); },
       RecordField::kRemark, TextProblem::kTooLong},
      {"zero byte", [&] { db.AddAccount(Category("C"), Texts("n", std::string("a\0b", 3))); }, RecordField::kAccount,
       TextProblem::kZeroByte},
  };
  // Each operation must throw TextRefused naming the field and the problem. If it returns at all,
  // the text counts as accepted. In every case both memory and file must stay unchanged.
  for (const Case& c : cases) {
    try {
      c.operation();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const TextRefused& e) {
      EXPECT_EQ(e.problem().field, c.field) << c.what;
      EXPECT_EQ(e.problem().kind, c.kind) << c.what;
    }
    EXPECT_EQ(Outline(db), outline) << c.what;
    EXPECT_EQ(ReadFile(path), file) << c.what << ": nothing written";
  }
  // No refused edit reaches the history.
  EXPECT_TRUE(db.History().empty());
  EXPECT_EQ(DescribeTextProblem({RecordField::kUrl, TextProblem::kTooLong}),
            "the URL is longer than 128 bytes (a Chinese character counts two)");
}

TEST_F(DatabaseModel, RecordsOfAnotherDatabaseAreRefused) {
  db.AddCategory("C");
  PswDatabase other;
  ASSERT_EQ(other.Create(dir.File("other.psw"), SecureString("k")), 0);
  // other has its own file and password. Its category is then handed to db, which refuses it with
  // std::invalid_argument without changing anything.
  const CategoryRecord& foreign = *other.AddCategory("F").record;
  EXPECT_THROW(db.AddAccount(foreign, Texts("a")), std::invalid_argument);
  EXPECT_THROW(db.DeleteCategory(foreign), std::invalid_argument);
  EXPECT_EQ(Outline(db), "C#1[]");
}

// The search runs over this database:
//   Web:   Mail (user ann, URL https://MAIL.example), Shop (password "Apple pie")
//   Empty: (no accounts)
//   Bank:  Card (remark "PIN in the drawer"), Loan (name holds the text "apple")
class DatabaseSearch : public DatabaseModel {
 protected:
  // The base SetUp must run first so that the file exists before the records are added. Its Texts
  // calls fill fields by position: Shop's "Apple pie" is the password, and Card's text is the
  // remark.
  void SetUp() override {
    DatabaseModel::SetUp();
    for (const char* name : {"Web", "Empty", "Bank"}) db.AddCategory(name);
    db.AddAccount(Category("Web"), Texts("Mail", "ann", "", "https://MAIL.example"));
    db.AddAccount(Category("Web"), Texts("Shop", "", "Apple pie"));
    db.AddAccount(Category("Bank"), Texts("Card", "", "", "", "PIN in the drawer"));
    db.AddAccount(Category("Bank"), Texts("Loan apple"));
  }
  // A hit is formatted as "category/account:field", or "none" when nothing is found. An account is
  // looked up within its category, so it is passed only together with a category.
  std::string Find(const std::string& text, SearchMode mode, const char* category = nullptr,
                   const char* account = nullptr) {
    const CategoryRecord* c = category ? &Category(category) : nullptr;
    const AccountRecord* a = account ? &Account(category, account) : nullptr;
    const auto hit = db.FindAccount(text, mode, c, a);
    if (!hit) return "none";
    return Str(hit->category->name) + "/" + Str(hit->account->name) + ":" + FieldName(hit->field);
  }
};

TEST_F(DatabaseSearch, FindsFromEachStartingPointWithoutWrapping) {
  struct Case {
    const char* text;
    SearchMode mode;
    const char* category;
    const char* account;
    const char* expected;
  };
  const auto kStart = SearchMode::kFromStart, kNext = SearchMode::kNext, kPrev = SearchMode::kPrevious;
  const Case cases[] = {
      {"MAIL", kStart, nullptr, nullptr, "Web/Mail:name"},
      {"mail.EX", kStart, nullptr, nullptr, "Web/Mail:URL"},
      {"apple", kStart, "Bank", "Loan apple", "Web/Shop:password"},  // from the start, whatever is selected
      {"apple", kNext, nullptr, nullptr, "Web/Shop:password"},
      {"apple", kPrev, nullptr, nullptr, "Bank/Loan apple:name"},  // from the last account
      {"apple", kNext, "Web", "Shop", "Bank/Loan apple:name"},     // the selection is not examined
      {"apple", kPrev, "Bank", "Loan apple", "Web/Shop:password"},
      {"apple", kNext, "Bank", "Loan apple", "none"},         // no wrap at the end
      {"apple", kPrev, "Web", "Shop", "none"},                // nor at the start
      {"a", kNext, "Bank", nullptr, "Bank/Card:name"},        // a category: its own accounts first
      {"a", kPrev, "Bank", nullptr, "Bank/Loan apple:name"},  // from its last account
      {"a", kNext, "Empty", nullptr, "Bank/Card:name"},       // passes over empty categories
      {"a", kPrev, "Empty", nullptr, "Web/Shop:password"},
      {"drawer", kStart, nullptr, nullptr, "Bank/Card:remark"},
      {"Bank", kStart, nullptr, nullptr, "none"},  // category names are not searched
      {"", kStart, nullptr, nullptr, "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.text, c.mode, c.category, c.account), c.expected)
        << c.text << " mode " << static_cast<int>(c.mode);
  }
}

// Letters beyond ASCII match in either case: full-width Latin, Greek, Cyrillic.
TEST_F(DatabaseSearch, FindsLettersOfEveryScriptInEitherCase) {
  // The texts are written as UTF-8 and converted to the code page the database stores, so the
  // search works on code-page bytes.
  const auto ansi = [](const char* utf8) { return *text::Utf8ToAnsi(utf8); };
  db.AddCategory("Zh");
  db.AddAccount(Category("Zh"), Texts(ansi("网站ＷＷＷ"), "", "", "", ansi("密码 Ωμέγα Дом")));
  struct Case {
    const char* typed;
    const char* expected;
  };
  // Full-width letters fold only to full-width letters, so plain "www" finds nothing. Typed lower
  // or mixed case finds the upper-case form stored.
  const Case cases[] = {{"ｗｗｗ", "name"}, {"站ｗＷ", "name"}, {"ωΜΈ", "remark"}, {"дОМ", "remark"}, {"www", "none"}};
  for (const Case& c : cases) {
    const std::string found = Find(ansi(c.typed), SearchMode::kNext, "Zh", nullptr);
    EXPECT_EQ(found, std::string(c.expected) == "none" ? "none" : "Zh/" + ansi("网站ＷＷＷ") + ":" + c.expected)
        << c.typed;
  }
}

TEST_F(DatabaseSearch, MatchesNeverStartInsideADoubleByteCharacter) {
  // "\x81\x61" is one character whose second byte is an ASCII 'a'; "\xB0\x41" ends in 'A'.
  db.AddCategory("Zh");
  db.AddAccount(Category("Zh"), Texts("\x81\x61\xB0\x41"));
  // A match may start only where a character starts, so the 'a' and 'A' hidden in trail bytes are
  // never found.
  EXPECT_EQ(Find("a", SearchMode::kNext, "Zh", nullptr), "none");
  EXPECT_EQ(Find("A", SearchMode::kNext, "Zh", nullptr), "none");
  // This pattern spans the end of one character and the start of the next, so it is refused.
  EXPECT_EQ(Find("\x61\xB0", SearchMode::kNext, "Zh", nullptr), "none");
  EXPECT_EQ(Find("\xB0\x41", SearchMode::kNext, "Zh", nullptr), "Zh/\x81\x61\xB0\x41:name");
  EXPECT_EQ(Find("\xB0\x61", SearchMode::kNext, "Zh", nullptr), "none") << "trail bytes keep their case";
  // Four-byte characters: the match may not start at their third byte either.
  db.AddAccount(Category("Zh"), Texts("n", "\x81\x30\x81\x30x"));
  // "\x81\x30\x81\x30" is one four-byte character. A match starting at its third byte would fall
  // inside it, so none is reported. The whole character followed by "X" matches the trailing "x"
  // in either case.
  EXPECT_EQ(Find("\x81\x30x", SearchMode::kNext, "Zh", nullptr), "none");
  EXPECT_EQ(Find("\x81\x30\x81\x30X", SearchMode::kNext, "Zh", nullptr), "Zh/n:account");
}

}  // namespace
}  // namespace quillet
