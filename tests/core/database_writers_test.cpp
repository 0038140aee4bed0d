// Two writers of one database file: a guarded save writes nothing over a version
// another program wrote, a reload picks that version up (or says that it no longer
// opens with the password), and a one-off change is made again from a fresh read
// when the file changed under it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "database/file_change.h"
#include "database/password_database.h"
#include "database_test_support.h"
#include "fs/file_identity.h"
#include "fs/file_lock.h"

namespace quillet {
namespace {

using namespace std::chrono_literals;
using test::Contents;
using test::ReadFile;
using test::Reopen;
using test::TempDir;
using test::Texts;

// A database "vault.psw" (password "pw") with one category "Web" holding "mail".
class DatabaseWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    PswDatabase db;
    ASSERT_EQ(db.Create(path_, SecureString("pw")), database_message::kNone);
    ASSERT_EQ(db.AddAccount(*db.AddCategory("Web").record, Texts("mail")).message, database_message::kNone);
  }

  // What another program does: writes the file with one more account in "Web"
  // through a model of its own, with the same password or another one.
  void AddElsewhere(const std::string& name, const char* password = "pw") {
    auto other = Reopen(path_, "pw");
    ASSERT_EQ(other->AddAccount(*other->FindCategoryByName("Web"), Texts(name)).message, database_message::kNone);
    if (std::string_view(password) != "pw") {
      ASSERT_EQ(other->ChangePassword(SecureString(password)), 0);
    }
  }

  // A sync tool bringing another device's version: a copy written beside the file and
  // renamed over it, without the write lock.
  void ReplaceWithVersion(const std::string& version) {
    const std::string copy = dir_.File(".sync-tmp");
    test::WriteFile(copy, version);
    std::filesystem::rename(copy, path_);
  }

  TempDir dir_;
  std::string path_ = dir_.File("vault.psw");
};

TEST_F(DatabaseWriters, TheIdentityIsThatOfTheFileAfterEveryReadAndWrite) {
  PswDatabase db;
  db.SetSaveGuard(SaveGuard::kUnchangedFile);
  EXPECT_FALSE(db.DiskIdentity());
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  EXPECT_EQ(db.DiskIdentity(), fs::ReadFileIdentity(path_));
  ASSERT_EQ(db.AddCategory("More").message, 0);
  EXPECT_EQ(db.DiskIdentity(), fs::ReadFileIdentity(path_));
  db.Close();
  EXPECT_FALSE(db.DiskIdentity());
}

// Only a guarded database digests its file; one guarded after opening takes the file
// as it then is, and an unguarded save in between leaves no stale version behind.
TEST_F(DatabaseWriters, AnUnguardedDatabaseKeepsNoIdentityUntilAGuardAsksForIt) {
  PswDatabase db;
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  EXPECT_FALSE(db.DiskIdentity());
  db.SetSaveGuard(SaveGuard::kUnchangedFile);
  EXPECT_EQ(db.DiskIdentity(), fs::ReadFileIdentity(path_));
  db.SetSaveGuard(SaveGuard::kNone);
  ASSERT_EQ(db.AddCategory("More").message, 0);
  EXPECT_FALSE(db.DiskIdentity());
  db.SetSaveGuard(SaveGuard::kUnchangedFile);
  ASSERT_EQ(db.AddCategory("Still more").message, 0);
  EXPECT_EQ(db.DiskIdentity(), fs::ReadFileIdentity(path_));
}

TEST_F(DatabaseWriters, AGuardedSaveWritesNothingOverAnotherProgramsVersion) {
  for (const SaveGuard guard : {SaveGuard::kUnchangedFile, SaveGuard::kLockedUnchangedFile}) {
    SetUp();
    PswDatabase db;
    db.SetSaveGuard(guard);
    ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
    AddElsewhere("bank");
    const std::string theirs = ReadFile(path_);

    EXPECT_EQ(db.AddAccount(*db.FindCategoryByName("Web"), Texts("shop")).message, database_message::kChangedOnDisk);
    EXPECT_EQ(ReadFile(path_), theirs);

    // Read again, the change goes onto their version; both stay.
    ASSERT_EQ(db.Reload(), 0);
    EXPECT_EQ(Contents(db), "<Web> (mail||||) (bank||||)\n");
    ASSERT_EQ(db.AddAccount(*db.FindCategoryByName("Web"), Texts("shop")).message, 0);
    EXPECT_EQ(Contents(*Reopen(path_, "pw")), "<Web> (mail||||) (bank||||) (shop||||)\n");
  }
}

TEST_F(DatabaseWriters, AVersionWithTheSameBytesUnderANewInodeIsStillAnotherVersion) {
  PswDatabase db;
  db.SetSaveGuard(SaveGuard::kUnchangedFile);
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  ReplaceWithVersion(ReadFile(path_));
  EXPECT_EQ(db.AddCategory("More").message, database_message::kChangedOnDisk);
}

TEST_F(DatabaseWriters, WithoutAGuardASaveWritesOverAsBefore) {
  PswDatabase db;
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  AddElsewhere("bank");
  ASSERT_EQ(db.AddCategory("More").message, 0);
  EXPECT_EQ(Contents(*Reopen(path_, "pw")), "<Web> (mail||||)\n<More>\n");
}

TEST_F(DatabaseWriters, ASaveThatTakesTheLockWaitsForTheHolderThenGivesUp) {
  PswDatabase db;
  db.SetSaveGuard(SaveGuard::kLockedUnchangedFile, 100ms);
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  const std::string before = ReadFile(path_);
  fs::FileLock other;
  ASSERT_EQ(other.Acquire(path_), fs::FileLock::Result::kLocked);
  EXPECT_EQ(db.AddCategory("More").message, database_message::kFileBusy);
  EXPECT_EQ(db.Reload(), database_message::kFileBusy);
  EXPECT_EQ(ReadFile(path_), before);
  other.Release();
  // The lists kept the category: the next save writes it.
  ASSERT_EQ(db.AddCategory("Other").message, 0);
  EXPECT_EQ(Contents(*Reopen(path_, "pw")), "<Web> (mail||||)\n<More>\n<Other>\n");
}

TEST_F(DatabaseWriters, AReloadSaysWhenTheFileNoLongerOpensWithThePassword) {
  PswDatabase db;
  db.SetSaveGuard(SaveGuard::kLockedUnchangedFile);
  ASSERT_EQ(db.Open(path_, SecureString("pw")), 0);
  AddElsewhere("bank", "new password");
  const std::string theirs = ReadFile(path_);

  EXPECT_EQ(db.Reload(), database_message::kNoLongerOpens);
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(Contents(db), "<Web> (mail||||)\n");
  EXPECT_EQ(db.AddCategory("More").message, database_message::kChangedOnDisk);
  EXPECT_EQ(ReadFile(path_), theirs);
  EXPECT_EQ(Contents(*Reopen(path_, "new password")), "<Web> (mail||||) (bank||||)\n");

  // A file that is no database at all any more says the same.
  ReplaceWithVersion("not a database");
  EXPECT_EQ(db.Reload(), database_message::kNoLongerOpens);
}

TEST_F(DatabaseWriters, CreateReplacesTheFileWhateverItHolds) {
  PswDatabase db;
  db.SetSaveGuard(SaveGuard::kLockedUnchangedFile);
  EXPECT_EQ(db.Create(path_, SecureString("pw")), 0);
  EXPECT_EQ(Contents(*Reopen(path_, "pw")), "");
}

// ---- One change under the lock, made again from a fresh read -------------------------

// Adds "shop" to "Web"; with `interfere`, runs it before each save.
std::optional<int> AddShop(PswDatabase& db, const std::function<void()>& interfere = {}) {
  const CategoryRecord* web = db.FindCategoryByName("Web");
  if (web == nullptr) return std::nullopt;
  if (interfere) interfere();
  return db.AddAccount(*web, Texts("shop")).message;
}

TEST_F(DatabaseWriters, AChangeIsMadeAgainOnTheVersionThatCameMeanwhile) {
  int runs = 0;
  const auto outcome = ChangeDatabaseFile(path_, SecureString("pw"), [&](PswDatabase& db) {
    return AddShop(db, [&] {
      if (++runs == 1) AddElsewhere("bank");
    });
  });
  EXPECT_EQ(outcome.status, ChangeStatus::kDone);
  EXPECT_TRUE(outcome.retried);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(Contents(*Reopen(path_, "pw")), "<Web> (mail||||) (bank||||) (shop||||)\n");
}

TEST_F(DatabaseWriters, AChangeWritesNothingWhenTheFileChangesUnderBothTries) {
  std::string last;
  int runs = 0;
  const auto outcome = ChangeDatabaseFile(path_, SecureString("pw"), [&](PswDatabase& db) {
    return AddShop(db, [&] {
      ++runs;
      AddElsewhere("bank" + std::to_string(runs));
      last = ReadFile(path_);
    });
  });
  EXPECT_EQ(outcome.status, ChangeStatus::kKeptChanging);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(ReadFile(path_), last);
}

TEST_F(DatabaseWriters, AChangeEndsWithoutWritingWhenItCannotBeMade) {
  const std::string before = ReadFile(path_);
  const auto run = [&](const char* key, std::chrono::milliseconds wait, const DatabaseChange& change) {
    return ChangeDatabaseFile(path_, SecureString(key), change, wait);
  };
  bool ran = false;
  const DatabaseChange refuse = [&](PswDatabase&) -> std::optional<int> {
    ran = true;
    return std::nullopt;
  };
  EXPECT_EQ(run("pw", 0ms, refuse).status, ChangeStatus::kRefused);
  EXPECT_TRUE(ran);

  ran = false;
  const auto wrongKey = run("wrong", 0ms, refuse);
  EXPECT_EQ(wrongKey.status, ChangeStatus::kOpenFailed);
  EXPECT_EQ(wrongKey.message, database_message::kBadData);
  EXPECT_FALSE(ran);

  fs::FileLock holder;
  ASSERT_EQ(holder.Acquire(path_), fs::FileLock::Result::kLocked);
  EXPECT_EQ(run("pw", 100ms, [&](PswDatabase& db) { return AddShop(db); }).status, ChangeStatus::kBusy);
  holder.Release();
  EXPECT_EQ(ReadFile(path_), before);

  const auto done = run("pw", 0ms, [&](PswDatabase& db) { return AddShop(db); });
  EXPECT_EQ(done.status, ChangeStatus::kDone);
  EXPECT_FALSE(done.retried);
}

}  // namespace
}  // namespace quillet
