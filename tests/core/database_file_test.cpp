// Database files end to end: round trips through the encryption, and the lifecycle
// of the model (create, open, close, change password) with its messages.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstring>
#include <list>
#include <random>

#include "database/psw_image.h"
#include "database/psw_serializer.h"
#include "database_test_support.h"
#include "random/system_random.h"

namespace quillet {
namespace {

using test::Contents;
using test::Outline;
using test::ReadFile;
using test::Reopen;
using test::TempDir;
using test::Texts;
using test::WriteFile;

// Concatenates n copies of s. With kZhong and n = 16 it gives 32 bytes, the same byte length as
// the std::string(32, 'C') limit case below, and n = 64 and 384 give the 128 and 768 byte cases.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kZhong = "\xD6\xD0";  // one Chinese character, two bytes
constexpr bool kWithSequences = true;

// Lists built in memory, for the round trips.
struct Lists {
  // The list the round trips write. Category and Account append to it and return *this, so a case
  // can be built as one chained expression.
  CategoryList categories;
  Lists& Category(const std::string& name) {
    CategoryRecord& c = categories.emplace_back();
    // emplace_back has already grown the list, so size() is the new record's 1-based position: the
    // first category gets 1, the third gets 3.
    c.sequence = static_cast<std::int32_t>(categories.size());
    c.name.assign(name);
    return *this;
  }
  // Appends to the category added last, so a Category call must come first; on an empty list
  // back() is undefined.
  Lists& Account(const AccountTexts& texts) {
    AccountRecord& a = categories.back().accounts.emplace_back();
    // Assigns only the AccountTexts base part of the record from texts; sequence is set on the
    // next line.
    static_cast<AccountTexts&>(a) = texts;
    a.sequence = static_cast<std::int32_t>(categories.back().accounts.size());
    return *this;
  }
};

// Each case is saved and loaded twice, once through a node chain and once straight from and into
// the lists, and the contents are compared with their sequence numbers.
TEST(DatabaseFile, RoundTripsKeepEveryTextInOrder) {
  std::string bytes;
  // Holds each byte value from 1 to 255 once, 255 bytes in all; its slices fill the fields of the
  // byte case below.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  Lists many;
  // Category i gets i % 4 accounts, cycling 0, 1, 2, 3, so the 300 categories hold 75 × 6 = 450
  // accounts.
  for (int i = 0; i < 300; ++i) {
    many.Category("category " + std::to_string(i));
    for (int j = 0; j < i % 4; ++j) many.Account(Texts("account " + std::to_string(j), "user", std::to_string(i * j)));
  }
  struct Case {
    const char* what;
    Lists lists;
  };
  const Case cases[] = {
      {"empty", Lists()},
      {"a category without accounts", Lists().Category("Nothing here")},
      {"all optional fields empty", Lists().Category("C").Account(Texts("only a name"))},
      {"every field at its limit", Lists()
                                       .Category(std::string(32, 'C'))
                                       .Account(Texts(std::string(32, 'n'), std::string(32, 'a'), std::string(32, 'p'),
                                                      std::string(128, 'u'), std::string(768, 'r')))},
      {"every field at its limit in Chinese",
       Lists()
           .Category(Repeat(kZhong, 16))
           .Account(Texts(Repeat(kZhong, 16), Repeat(kZhong, 16), Repeat(kZhong, 16), Repeat(kZhong, 64),
                          Repeat(kZhong, 384)))},
      {"line breaks and every non-zero byte",
       Lists().Category("bytes").Account(Texts(bytes.substr(0, 32), bytes.substr(32, 32), bytes.substr(64, 32),
                                               bytes.substr(96, 128), "first\r\nsecond\r\n" + bytes))},
      {"many categories", many},
  };
  // One path serves every case; each Save overwrites the file of the case before.
  TempDir dir;
  const std::string path = dir.File("db.psw");
  for (const Case& c : cases) {
    // Save receives only the chain's pointer through get(), so written keeps the nodes for the
    // length of the call.
    const NodeChain written = MakeNodeChain(c.lists.categories);
    ASSERT_EQ(CPswSerializer::Save("key", path, written.get()), CPswSerializer::kOk) << c.what;
    NodeChain read;
    ASSERT_EQ(CPswSerializer::Load("key", path, read), CPswSerializer::kOk) << c.what;
    EXPECT_EQ(Contents(ListsFromNodes(read.get()), kWithSequences), Contents(c.lists.categories, kWithSequences))
        << c.what;

    // The model's way: the lists written and read without nodes in between.
    ASSERT_EQ(CPswSerializer::Save("key", path, c.lists.categories), CPswSerializer::kOk) << c.what;
    // A fresh list for each case, so nothing left from an earlier case can match by chance.
    CategoryList direct;
    ASSERT_EQ(CPswSerializer::Load("key", path, direct), CPswSerializer::kOk) << c.what;
    EXPECT_EQ(Contents(direct, kWithSequences), Contents(c.lists.categories, kWithSequences)) << c.what;
    // read still holds the chain from the first load of this case; the comparison after it passes
    // only if loading again replaces those nodes rather than adding to them.
    ASSERT_EQ(CPswSerializer::Load("key", path, read), CPswSerializer::kOk) << c.what;
    EXPECT_EQ(Contents(ListsFromNodes(read.get()), kWithSequences), Contents(c.lists.categories, kWithSequences))
        << c.what;
  }
}

// The model builds its image straight from the lists: with the same random draws it
// must write exactly the bytes of the lists' node chain, and reading an image into
// the lists must give what reading it into nodes gives, on bad data too.
TEST(DatabaseFile, ListsAndTheirNodeChainGiveTheSameImage) {
  Lists lists;
  lists.Category("Mail").Account(Texts("n", "", std::string(32, 'p'), std::string(128, 'u'), std::string(768, 'r')));
  lists.Category("Empty");
  lists.Category(std::string(32, 'C')).Account(Texts("a", "b", "c", "d", "e")).Account(Texts("x"));
  // The same draws for both builds: a fixed sequence in place of the system's.
  const auto fixedDraws = [] {
    // Each call makes a new engine seeded with 5, so both builds see the identical sequence of
    // draws; minstd_rand values stay below 2^31 and fit in int.
    return [engine = std::minstd_rand(5)]() mutable { return static_cast<int>(engine()); };
  };
  psw_image::ImageBuffer fromNodes;
  {
    // The braces end this object's lifetime before the second build installs its own source.
    const system_random::ScopedSourceForTesting draws(fixedDraws());
    ASSERT_EQ(psw_image::Build(MakeNodeChain(lists.categories).get(), fromNodes), psw_image::kOk);
  }
  psw_image::ImageBuffer fromLists;
  {
    const system_random::ScopedSourceForTesting draws(fixedDraws());
    ASSERT_EQ(psw_image::Build(lists.categories, fromLists), psw_image::kOk);
  }
  // Lengths are compared first so memcmp never reads past the end of either buffer.
  ASSERT_EQ(fromLists.length(), fromNodes.length());
  EXPECT_EQ(std::memcmp(fromLists.data(), fromNodes.data(), fromNodes.length()), 0);

  // Both Read overloads are tried on the whole image, on half of it and on its first 1500 bytes;
  // they must agree on the result code and on the contents, whether the read succeeds or not.
  for (std::size_t cut : {fromNodes.length(), fromNodes.length() / 2, std::size_t{1500}}) {
    NodeChain chain;
    CategoryList read;
    const int result = psw_image::Read(fromNodes.data(), cut, chain);
    EXPECT_EQ(psw_image::Read(fromNodes.data(), cut, read), result) << cut;
    EXPECT_EQ(Contents(read, kWithSequences), Contents(ListsFromNodes(chain.get()), kWithSequences)) << cut;
  }
}

// Create writes the file and AddAccount saves again; SaveDatabase then writes the same lists once
// more, and the two files must still differ.
TEST(DatabaseFile, SavingTwiceGivesDifferentBytes) {
  TempDir dir;
  const std::string path = dir.File("db.psw");
  PswDatabase db;
  ASSERT_EQ(db.Create(path, SecureString("key")), 0);
  db.AddAccount(*db.AddCategory("C").record, Texts("a", "b", "c"));
  const std::string first = ReadFile(path);
  ASSERT_EQ(db.SaveDatabase(), 0);
  const std::string second = ReadFile(path);
  EXPECT_NE(first, second);
  // The saved file is a whole number of 16-byte blocks.
  EXPECT_EQ(first.size() % 16, 0u);
  EXPECT_EQ(Contents(*Reopen(path, "key")), Contents(db));
}

TEST(DatabaseFile, WrongPasswordAndDamagedFilesNeverLoad) {
  TempDir dir;
  const std::string path = dir.File("db.psw");
  PswDatabase db;
  ASSERT_EQ(db.Create(path, SecureString("right")), 0);
  const auto* c = db.AddCategory("Cat").record;
  for (int i = 0; i < 5; ++i) db.AddAccount(*c, Texts("acc" + std::to_string(i), "user", "pass", "url", "rem"));
  const std::string file = ReadFile(path);

  NodeChain chain;
  // Wrong keys that differ only in letter case, by a trailing space, or by being empty must all
  // give kBadData, not some other message.
  for (const char* wrong : {"wrong", "Right", "right ", ""}) {
    EXPECT_EQ(CPswSerializer::Load(wrong, path, chain), CPswSerializer::kBadData) << wrong;
  }

  // Cut to every smaller multiple of 16, and with 16 bytes appended: the reader stays
  // inside the image (AddressSanitizer watches) and does not report success.
  const std::string damaged = dir.File("damaged.psw");
  // Every cut at a 16-byte boundary, from one block up to one block short of the file, must fail
  // to load.
  for (std::size_t size = 16; size < file.size(); size += 16) {
    WriteFile(damaged, file.substr(0, size));
    const int result = CPswSerializer::Load("right", damaged, chain);
    EXPECT_NE(result, CPswSerializer::kOk) << size;
  }
  // One extra block of filler at the end must not load either.
  WriteFile(damaged, file + std::string(16, '\x5A'));
  EXPECT_NE(CPswSerializer::Load("right", damaged, chain), CPswSerializer::kOk);
}

// Wrong passwords decrypt to random bytes; the reader must recognise them all, for an
// image read as an empty database would be written back over the real one by the
// next change. Databases of 0, 1 and 300 accounts, each tried with thousands of
// passwords that differ from the right one.
TEST(DatabaseFile, ThousandsOfWrongPasswordsNeverLoad) {
  struct Case {
    const char* what;
    int accounts;
  };
  TempDir dir;
  const std::string path = dir.File("db.psw");
  // The fixed seed gives the same 3000 passwords on every run, so a failing one can be reproduced.
  std::mt19937 passwords(20261216);
  for (const Case& c : {Case{"empty", 0}, Case{"one account", 1}, Case{"300 accounts", 300}}) {
    Lists lists;
    if (c.accounts > 0) lists.Category("Accounts");
    for (int i = 0; i < c.accounts; ++i) {
      lists.Account(Texts("site " + std::to_string(i), "user" + std::to_string(i), "pw" + std::to_string(i * 7),
                          "https://example.org/" + std::to_string(i), i % 3 == 0 ? "remark" : ""));
    }
    ASSERT_EQ(CPswSerializer::Save("the right one", path, MakeNodeChain(lists.categories).get()), CPswSerializer::kOk);

    int loaded = 0;
    // Lengths 1 to 32 and byte values 1 to 255: no candidate contains a zero byte.
    std::uniform_int_distribution<int> length(1, 32), byte(1, 255);
    for (int attempt = 0; attempt < 3000; ++attempt) {
      std::string wrong(static_cast<std::size_t>(length(passwords)), ' ');
      for (char& ch : wrong) ch = static_cast<char>(byte(passwords));
      // Skips a drawn password that happens to equal the right one.
      if (wrong == "the right one") continue;
      NodeChain chain;
      const int result = CPswSerializer::Load(wrong, path, chain);
      if (result == CPswSerializer::kOk) ++loaded;
      // A failed load must report kBadData and nothing else.
      EXPECT_TRUE(result == CPswSerializer::kOk || result == CPswSerializer::kBadData) << c.what;
    }
    EXPECT_EQ(loaded, 0) << c.what;

    NodeChain chain;
    // After all the wrong tries the right key still opens the file with the contents written: the
    // failed loads changed nothing.
    ASSERT_EQ(CPswSerializer::Load("the right one", path, chain), CPswSerializer::kOk) << c.what;
    EXPECT_EQ(Contents(ListsFromNodes(chain.get())), Contents(lists.categories)) << c.what;
  }
}

// KeyTextFromUtf8 returns an optional; UTF-8 it cannot convert, such as the lone lead byte below,
// gives no value rather than a key.
TEST(DatabaseFile, TypedPasswordsKeyAsTheirCodePageBytes) {
  EXPECT_EQ(test::Str(KeyTextFromUtf8("\xE5\xAF\x86\xE7\xA0\x81").value()), "\xC3\xDC\xC2\xEB");  // 密码
  EXPECT_EQ(test::Str(KeyTextFromUtf8("plain").value()), "plain");
  EXPECT_FALSE(KeyTextFromUtf8("\xC3").has_value());

  // A database keyed with the converted password opens with the code-page bytes.
  TempDir dir;
  PswDatabase db;
  ASSERT_EQ(db.Create(dir.File("zh.psw"), *KeyTextFromUtf8("\xE5\xAF\x86\xE7\xA0\x81")), 0);
  PswDatabase other;
  // Opening with the raw code-page bytes succeeds, so the file is keyed by the converted bytes and
  // not by the UTF-8 text.
  EXPECT_EQ(other.Open(dir.File("zh.psw"), SecureString("\xC3\xDC\xC2\xEB")), 0);
}

// Each test starts with db open at path under the key "pw", holding one category, Bank, with one
// account, card.
class DatabaseLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db.Create(path, SecureString("pw")), 0);
    db.AddAccount(*db.AddCategory("Bank").record, Texts("card", "me", "1234"));
  }
  TempDir dir;
  // dir is declared before path and so is constructed first; path's initializer calls dir.File,
  // which needs that order.
  std::string path = dir.File("db.psw");
  PswDatabase db;
};

TEST_F(DatabaseLifecycle, CreateWritesAnEmptyDatabaseAtOnceAndReplacesAFile) {
  PswDatabase fresh;
  const std::string other = dir.File("new.psw");
  ASSERT_EQ(fresh.Create(other, SecureString("x")), 0);
  EXPECT_TRUE(fresh.IsOpen());
  // Masking with perms::all keeps only permission bits: the new file must be readable and writable
  // by its owner and by no one else.
  EXPECT_EQ(std::filesystem::status(other).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The empty outline shows that Create wrote an empty database before any change was made.
  EXPECT_EQ(Outline(*Reopen(other, "x")), "");

  // Over the file of `db`: its content is replaced by an empty database.
  ASSERT_EQ(fresh.Create(path, SecureString("y")), 0);
  EXPECT_EQ(Outline(*Reopen(path, "y")), "");
}

TEST_F(DatabaseLifecycle, FailedOpenLeavesNothingOpen) {
  WriteFile(dir.File("empty.psw"), "");
  WriteFile(dir.File("odd.psw"), std::string(20, 'x'));
  struct Case {
    std::string path;
    std::string key;
    int message;
  };
  // Each case pairs a path and key with the message Open must return. The 20-byte file, not a
  // whole number of 16-byte blocks, expects kCipherFailed, while the empty file expects kBadData.
  const Case cases[] = {
      {path, "wrong", database_message::kBadData},
      {dir.File("missing.psw"), "pw", database_message::kFileFailed},
      {dir.path().string(), "pw", database_message::kFileFailed},
      {dir.File("empty.psw"), "pw", database_message::kBadData},
      {dir.File("odd.psw"), "pw", database_message::kCipherFailed},
      {"", "pw", database_message::kNoFileName},
  };
  for (const Case& c : cases) {
    PswDatabase other;
    // other first opens the good file, so every case also checks that a failed Open closes what
    // was open before.
    ASSERT_EQ(other.Open(path, SecureString("pw")), 0);
    EXPECT_EQ(other.Open(c.path, SecureString(c.key)), c.message) << c.path;
    EXPECT_FALSE(other.IsOpen()) << c.path << ": the database open before is closed too";
    EXPECT_TRUE(other.Categories().empty());
    EXPECT_TRUE(other.KeyText().empty());
  }
}

TEST_F(DatabaseLifecycle, ClosedDatabaseRefusesSavingAndRekeying) {
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_TRUE(db.Categories().empty());
  // A closed database has no file name to save or load, and ChangePassword reports that no
  // database is open.
  EXPECT_EQ(db.SaveDatabase(), database_message::kNoFileName);
  EXPECT_EQ(db.LoadDatabase(), database_message::kNoFileName);
  EXPECT_EQ(db.ChangePassword(SecureString("new")), database_message::kNoDatabaseOpen);
  EXPECT_EQ(Outline(*Reopen(path, "pw")), "Bank#1[card#1]") << "closing writes nothing";
}

TEST_F(DatabaseLifecycle, ChangePasswordRewritesUnderTheNewKey) {
  // ChangePassword rewrites the file at once; the old key then gives kBadData and the new one
  // opens the same outline.
  ASSERT_EQ(db.ChangePassword(SecureString("new")), 0);
  EXPECT_EQ(test::Str(db.KeyText()), "new");
  PswDatabase other;
  EXPECT_EQ(other.Open(path, SecureString("pw")), database_message::kBadData);
  EXPECT_EQ(Outline(*Reopen(path, "new")), "Bank#1[card#1]");
}

TEST_F(DatabaseLifecycle, FailedSaveKeepsTheListsAndTheNextChangeSavesThem) {
  const std::string sub = dir.File("sub");
  std::filesystem::create_directory(sub);
  const std::string inner = sub + "/db.psw";
  PswDatabase other;
  ASSERT_EQ(other.Create(inner, SecureString("k")), 0);
  // Removing the folder makes the next save fail while the database stays open.
  std::filesystem::remove_all(sub);
  const auto added = other.AddCategory("kept");
  // The change stays in the lists although its save failed.
  EXPECT_EQ(added.message, database_message::kFileFailed);
  EXPECT_EQ(Outline(other), "kept#1[]");
  std::filesystem::create_directory(sub);
  EXPECT_EQ(other.AddCategory("more").message, 0);
  // Once the folder is back, the next change saves both categories, including the one whose own
  // save failed.
  EXPECT_EQ(Outline(*Reopen(inner, "k")), "kept#1[] more#2[]");

  // A database created in a missing folder is open all the same.
  PswDatabase nowhere;
  // Create reports kFileFailed for a missing folder, yet leaves the database open.
  EXPECT_EQ(nowhere.Create(dir.File("no/such/db.psw"), SecureString("k")), database_message::kFileFailed);
  EXPECT_TRUE(nowhere.IsOpen());
}

TEST_F(DatabaseLifecycle, HistorySurvivesClosingAndOpening) {
  db.SetRecordHistory(true);
  const CategoryRecord& bank = db.Categories().front();
  // With history recording on, deleting the account puts its texts into the history.
  ASSERT_EQ(db.DeleteAccount(bank, bank.accounts.front()).message, 0);
  db.Close();
  // The entry is still there after Close and Open, so the history is stored in the file with the
  // lists.
  ASSERT_EQ(db.Open(path, SecureString("pw")), 0);
  ASSERT_EQ(db.History().size(), 1u);
  EXPECT_EQ(test::Str(db.HistoryText()), "(1)[Bank][card][me][1234][][]");
  // ClearHistory empties the list that History returns.
  db.ClearHistory();
  EXPECT_TRUE(db.History().empty());
}

}  // namespace
}  // namespace quillet
