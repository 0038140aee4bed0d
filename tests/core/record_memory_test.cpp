// Where the records of an open database live: their texts in the database's arena
// (undumped blocks), copies taken out of them on the heap, and nothing of them left
// in the process's memory once the database is closed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "database/psw_serializer.h"
#include "database/vault_file.h"
#include "database_test_support.h"
#include "mapping_flags.h"
#include "exchange/import_session.h"

namespace quillet {
namespace {

using test::Texts;
using test::VmFlagsAt;

bool Undumped(const void* p) { return VmFlagsAt(p).find(" dd") != std::string::npos; }
bool Undumped(const SecureString& text) { return Undumped(text.data()); }

// Whether `needle` occurs in the heap or in any private anonymous writable mapping
// of this process (where freed blocks and blocks given back to the allocator stay).
bool InProcessMemory(std::string_view needle) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::string perms, offset, device, inode, name;
    std::istringstream fields(line);
    fields >> std::hex >> begin >> dash >> end >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (perms != "rw-p" || !(name.empty() || name == "[heap]")) continue;
    if (end - begin > (std::uintptr_t{1} << 30)) continue;  // reserved address space, never written
    const void* hit = ::memmem(reinterpret_cast<const void*>(begin), end - begin, needle.data(), needle.size());
    if (hit != nullptr) return true;
  }
  return false;
}

// Passwords long enough to need a block of their own, and short ones that live in
// the record itself; each begins with a mark found nowhere else in the process (the
// tests compare them with literals only, never with strings they build).
constexpr std::string_view kLongMark = "Long#pw#mark#";
constexpr std::string_view kShortMark = "S#pw#";

class RecordMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db.Create(path, SecureString("key")), 0);
    ASSERT_EQ(db.AddCategory("web").message, 0);
    // Texts made in place, so that no unwiped temporary holds them.
    AccountTexts texts = Texts("site", "me@example.org");
    texts.url.assign("https://www.example.org/a/long/enough/path");
    for (int i = 0; i < 40; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "%03d", i);
      texts.name.assign("site ").append(number);
      texts.password.assign(i % 2 == 0 ? kLongMark : kShortMark).append(number);
      texts.remark.assign("remark of a site, long enough to need a block of its own ").append(number);
      ASSERT_EQ(db.AddAccount(db.Categories().front(), texts).message, 0);
    }
  }

  test::TempDir dir;
  std::string path = dir.File("db.psw");
  PswDatabase db;
};

TEST_F(RecordMemory, RecordTextsLiveInUndumpedBlocksAndCopiesOnTheHeap) {
  ASSERT_EQ(db.Open(path, SecureString("key")), 0);
  const CategoryRecord& web = db.Categories().front();
  const AccountRecord& opened = web.accounts.front();
  ASSERT_EQ(std::string_view(opened.password), "Long#pw#mark#000");
  // Every way a record enters the lists: read from the file, added, pasted, imported.
  const AccountRecord& added = *db.AddAccount(web, Texts("added", "", "", "", std::string(100, 'r'))).record;
  const AccountRecord& pasted = *db.PasteAccount(opened, web).record;
  const CategoryRecord& pastedCategory = *db.PasteCategory(web).record;
  const AccountRecord* imported = nullptr;
  {
    exchange::ImportSession session(db);
    ASSERT_EQ(session.MergeAccount("imported", Texts("new", "", "", "", std::string(100, 'i'))),
              exchange::MergeResult::kAdded);
    ASSERT_EQ(session.Commit(), 0);
    imported = &db.Categories().back().accounts.front();
  }
  for (const SecureString* text : {&opened.remark, &opened.url, &added.remark, &pasted.remark,
                                   &pastedCategory.accounts.back().remark, &imported->remark}) {
    EXPECT_TRUE(Undumped(*text)) << test::Str(*text) << ": " << VmFlagsAt(text->data());
  }
  // The records themselves (the lists' nodes) too.
  for (const void* record : {static_cast<const void*>(&web), static_cast<const void*>(&opened),
                             static_cast<const void*>(&added), static_cast<const void*>(&pasted),
                             static_cast<const void*>(&pastedCategory), static_cast<const void*>(imported)}) {
    EXPECT_TRUE(Undumped(record)) << VmFlagsAt(record);
  }

  // Copies taken out of the records, the edit history's among them, outlive the lists.
  db.SetRecordHistory(true);
  AccountTexts copy = opened;
  const SecureString remark = opened.remark;
  EXPECT_FALSE(Undumped(remark));
  ASSERT_EQ(db.EditAccount(web, opened, Texts("edited", "", "", "", std::string(100, 'e'))), 0);
  EXPECT_TRUE(Undumped(opened.remark)) << "an edit keeps the record's texts in the arena";
  const void* arenaText = opened.remark.data();
  db.Close();
  EXPECT_EQ(VmFlagsAt(arenaText), "") << "closing gives the arena's blocks back";
  EXPECT_EQ(test::Str(remark), test::Str(copy.remark));
  EXPECT_EQ(std::string_view(copy.password), "Long#pw#mark#000");
  ASSERT_EQ(db.History().size(), 1u);
  EXPECT_EQ(test::Str(db.History().front().remark), test::Str(remark));
  db.ClearHistory();
}

TEST_F(RecordMemory, NothingOfTheRecordsIsLeftInMemoryAfterClosing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  for (const bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "opened from the file, edited and closed" : "made, saved and closed");
    if (reopen) {
      ASSERT_EQ(db.Open(path, SecureString("key")), 0);
      const CategoryRecord& web = db.Categories().front();
      ASSERT_EQ(db.RenameCategory(web, "web sites"), 0);
      ASSERT_EQ(std::string_view(web.accounts.back().password), "S#pw#039");
      ASSERT_EQ(db.DeleteAccount(web, web.accounts.back()).message, 0);
      // Neither the record nor the image it was read from keeps a deleted password.
      EXPECT_FALSE(InProcessMemory("S#pw#039"));
    }
    EXPECT_TRUE(InProcessMemory(kLongMark)) << "the scan finds the passwords while they are open";
    EXPECT_TRUE(InProcessMemory(kShortMark));
    db.Close();
    EXPECT_FALSE(InProcessMemory(kLongMark));
    EXPECT_FALSE(InProcessMemory(kShortMark));
  }
}

// Extra fields and the one-time code of the second format live in the arena too:
// their texts, and the field list, which holds short values inside its string objects.
TEST(RecordArenaExtras, ExtraFieldsAndCodesLiveInUndumpedBlocks) {
  test::TempDir dir;
  const std::string path = dir.File("extras.psw");
  PswDatabase db;
  db.SetNewKeyCost(vault::kKdfFloor);
  ASSERT_EQ(db.Create(path, SecureString("key"), DatabaseFormat::kFormat2), 0);
  const CategoryRecord& web = *db.AddCategory("web").record;
  AccountTexts extras = Texts("extras");
  SetExtraField(extras, "PIN", "4321", true);
  SetExtraField(extras, "answer", std::string(100, 'a'), true);
  extras.oneTimeCode.assign("otpauth://totp/x?secret=JBSWY3DPEHPK3PXP");
  const AccountRecord& added = *db.AddAccount(web, extras).record;
  AccountTexts edited = added;
  SetExtraField(edited, "more", "x", false);
  ASSERT_EQ(db.EditAccount(web, added, edited), 0);
  PswDatabase opened;
  ASSERT_EQ(opened.Open(path, SecureString("key")), 0);
  for (const AccountRecord* a : {&added, &opened.Categories().front().accounts.front()}) {
    ASSERT_EQ(a->fields.size(), 3u);
    for (const void* p :
         {static_cast<const void*>(a->fields.data()), static_cast<const void*>(a->fields[1].value.data()),
          static_cast<const void*>(a->oneTimeCode.data())}) {
      EXPECT_TRUE(Undumped(p)) << VmFlagsAt(p);
    }
  }
}

TEST(RecordArenaLoad, ALargeDatabaseReadsTheSameWhileItsImageIsHandedBack) {
  // Several MiB of image: the reading hands back its pages a MiB at a time.
  CategoryList lists;
  for (int i = 0; i < 12000; ++i) {
    if (i % 70 == 0) lists.emplace_back().name.assign("category " + std::to_string(i / 70));
    AccountRecord& a = lists.back().accounts.emplace_back();
    a.name.assign("account " + std::to_string(i));
    a.password.assign("pw" + std::to_string(i * 7));
    a.url.assign("https://example.org/" + std::to_string(i));
    a.remark.assign(std::string(static_cast<std::size_t>(i % 300), 'r') + std::to_string(i));
  }
  test::TempDir dir;
  const std::string path = dir.File("large.psw");
  ASSERT_EQ(CPswSerializer::Save("key", path, lists), CPswSerializer::kOk);
  ASSERT_GT(std::filesystem::file_size(path), std::uintmax_t{3} << 20);
  PswDatabase db;
  ASSERT_EQ(db.Open(path, SecureString("key")), 0);
  EXPECT_EQ(test::Contents(db.Categories()), test::Contents(lists));
  EXPECT_TRUE(Undumped(db.Categories().back().accounts.back().remark));
  EXPECT_NE(db.Open(path, SecureString("other key")), database_message::kNone);
  EXPECT_FALSE(db.IsOpen());
}

}  // namespace
}  // namespace quillet
