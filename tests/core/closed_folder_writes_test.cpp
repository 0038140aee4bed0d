// Writes into a folder that takes no new file (someone else's folder holding files of
// the user's own), as user 65534: cleartext and cipher outputs are refused with the
// folder named and the file left as it was; a database is written in place, and only
// after its new size is reserved and its previous content copied to the settings
// folder. Each case checks the writer's report, the text a front end shows for it,
// and the file's state afterwards. Needs root (to act as user 65534); skipped otherwise.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "database/password_database.h"
#include "database/psw_serializer.h"
#include "database_test_support.h"
#include "exchange/export_format.h"
#include "fs/atomic_file.h"
#include "fs/folders.h"
#include "fs/write_failure_text.h"
#include "nobody_support.h"
#include "tools/file_crypt.h"

namespace quillet {
namespace {

using fs::WriteOutcome;
using test::kNobody;
using test::ReadFile;
using test::RunAsNobody;
using test::TempDir;
using test::WriteFile;

#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as user 65534"

const char* OutcomeName(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::kWritten:
      return "written";
    case WriteOutcome::kWrittenInPlace:
      return "in place";
    case WriteOutcome::kUnchanged:
      return "unchanged";
    case WriteOutcome::kFolderRefused:
      return "folder refused";
    case WriteOutcome::kMayBeDamaged:
      return "may be damaged";
  }
  return "?";
}

// The last write as "<outcome>|<text shown for it>".
std::string LastWrite(const std::string& path) {
  const fs::WriteReport& report = fs::LastWriteReport();
  return std::string(OutcomeName(report.outcome)) + "|" + fs::DescribeWriteFailure(path, report);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

void GiveToNobody(const std::string& path) { ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path; }

// A folder of root (0755) holding files of user 65534: a database "db.psw" (password
// "pw"), an earlier export "out.txt" (0644, as a user's umask leaves it), a plain file
// and its cipher file, and a tool target "target.bin"; and a settings folder of user
// 65534 for the copies in-place saves keep.
class ClosedFolder {
 public:
  ClosedFolder() {
    ::chmod(dir_.path().c_str(), 0755);
    {
      PswDatabase db;
      EXPECT_EQ(db.Create(db_, SecureString("pw")), 0);
      db.AddAccount(*db.AddCategory("Bank").record, test::Texts("card", "me", "1234"));
    }
    WriteFile(export_, "an earlier export");
    ::chmod(export_.c_str(), 0644);
    WriteFile(plain_, std::string(5000, 'p'));
    EXPECT_EQ(tools::EncryptFileMapped("pw", plain_, cipher_), tools::kCryptOk);
    WriteFile(target_, "an older file that must survive");
    for (const std::string& path : {db_, export_, plain_, cipher_, target_, settings_.path().string()})
      GiveToNobody(path);
  }

  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& Database() const { return db_; }
  const std::string& Export() const { return export_; }
  const std::string& Plain() const { return plain_; }
  const std::string& Cipher() const { return cipher_; }
  const std::string& Target() const { return target_; }
  std::size_t Entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
  }

  // Runs `job` as user 65534 with this folder's settings folder.
  std::string Run(const std::function<std::string()>& job, const std::function<void()>& asRoot = {}) const {
    const std::string settings = settings_.path().string();
    return RunAsNobody(
        [&] {
          ::setenv("QUILLET_SETTINGS_DIR", settings.c_str(), 1);
          return job();
        },
        asRoot);
  }

  std::string CopyPath() const {
    ::setenv("QUILLET_SETTINGS_DIR", settings_.path().c_str(), 1);
    std::string copy = CPswSerializer::InPlaceCopyPath(db_);
    ::unsetenv("QUILLET_SETTINGS_DIR");
    return copy;
  }

 private:
  TempDir dir_;
  TempDir settings_;
  std::string db_ = dir_.File("db.psw");
  std::string export_ = dir_.File("out.txt");
  std::string plain_ = dir_.File("plain.txt");
  std::string cipher_ = dir_.File("plain.txt.enc");
  std::string target_ = dir_.File("target.bin");
};

exchange::ExportContent SomeContent(const PswDatabase& db) { return exchange::WholeDatabase(db); }

// Cleartext and cipher outputs never go in place: over an existing file or as a new
// one, nothing is written and the text names the folder.
TEST(ClosedFolderWrites, OutputsAreRefusedNamingTheFolder) {
  SKIP_UNLESS_ROOT();
  ClosedFolder folder;
  const std::string folderName = fs::FolderOf(folder.Database());
  struct Case {
    const char* what;
    std::string target;
    std::function<bool(const std::string&)> write;
  };
  const auto db = test::Reopen(folder.Database(), "pw");
  const exchange::ExportContent content = SomeContent(*db);
  const Case cases[] = {
      {"export over a file", folder.Export(),
       [&](const std::string& t) { return exchange::WriteExportFile(t, content, exchange::ExportFormat::kXml); }},
      {"export to a new file", folder.File("new.txt"),
       [&](const std::string& t) {
         return exchange::WriteExportFile(t, content, exchange::ExportFormat::kTabSeparated);
       }},
      {"decryption", folder.Target(),
       [&](const std::string& t) { return tools::DecryptFileMapped("pw", folder.Cipher(), t) == tools::kCryptOk; }},
      {"encryption", folder.Target(),
       [&](const std::string& t) { return tools::EncryptFileMapped("pw", folder.Plain(), t) == tools::kCryptOk; }},
  };
  for (const Case& c : cases) {
    const bool existed = ::access(c.target.c_str(), F_OK) == 0;
    const std::string before = ReadFile(c.target);
    const mode_t mode = ModeOf(c.target);
    const std::size_t entries = folder.Entries();
    const std::string result = folder.Run([&] {
      const std::string verdict = c.write(c.target) ? "ok|" : "failed|";
      return verdict + LastWrite(c.target);
    });

    EXPECT_EQ(result, "failed|folder refused|cannot create a file in " + folderName +
                          " (Permission denied); choose another folder (" +
                          (existed ? c.target + " is as it was)" : std::string("nothing was written)")))
        << c.what;
    EXPECT_EQ(folder.Entries(), entries) << c.what;
    EXPECT_EQ(::access(c.target.c_str(), F_OK) == 0, existed) << c.what;
    if (existed) {
      EXPECT_EQ(ReadFile(c.target), before) << c.what;
      EXPECT_EQ(ModeOf(c.target), mode) << c.what << ": others keep only what they could read before";
    }
  }
}

// A database is written in place, after its previous content went to the copy.
TEST(ClosedFolderWrites, ADatabaseIsWrittenInPlaceAfterACopy) {
  SKIP_UNLESS_ROOT();
  ClosedFolder folder;
  const std::string& path = folder.Database();
  const std::string before = ReadFile(path);
  struct stat old {};
  ASSERT_EQ(::stat(path.c_str(), &old), 0);

  const std::string result = folder.Run([&] {
    PswDatabase db;
    if (db.Open(path, SecureString("pw")) != 0) return std::string("cannot open");
    const int message = db.AddCategory("More").message;
    return std::to_string(message) + "|" + LastWrite(path).substr(0, 8);
  });

  EXPECT_EQ(result, "0|in place");
  struct stat now {};
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
  EXPECT_EQ(test::Outline(*test::Reopen(path, "pw")), "Bank#1[card#1] More#2[]");
  const std::string copy = folder.CopyPath();
  EXPECT_EQ(ReadFile(copy), before);
  EXPECT_EQ(ModeOf(copy), 0600u);
}

// An in-place write that fails part way: the text says the file may be damaged and
// names the copy, which holds the last good database.
TEST(ClosedFolderWrites, AFailurePartWayNamesTheLastGoodCopy) {
  SKIP_UNLESS_ROOT();
  ClosedFolder folder;
  const std::string& path = folder.Database();
  const std::string before = ReadFile(path);
  const std::string copy = folder.CopyPath();

  const std::string result = folder.Run([&] {
    PswDatabase db;
    if (db.Open(path, SecureString("pw")) != 0) return std::string("cannot open");
    fs::testing::FailInPlaceWritesAfter(16);
    const int message = db.AddCategory("More").message;
    return std::to_string(message) + "|" + LastWrite(path);
  });

  EXPECT_EQ(result, std::to_string(database_message::kFileFailed) + "|may be damaged|writing " + path +
                        " in place failed (Input/output error); the file may be damaged: the last good copy is " +
                        copy);
  EXPECT_NE(ReadFile(path), before);
  EXPECT_EQ(ReadFile(copy), before);
  EXPECT_EQ(test::Outline(*test::Reopen(copy, "pw")), "Bank#1[card#1]");
}

// A full disk: the new size cannot be reserved, so nothing is written and the
// database stays byte for byte as it was. The disk is a small file system mounted in
// the child's own mount namespace, gone when the child ends.
TEST(ClosedFolderWrites, AFullDiskLeavesTheDatabaseUnchanged) {
  SKIP_UNLESS_ROOT();
  ClosedFolder folder;
  const std::string disk = folder.File("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const std::string path = disk + "/db.psw";

  const std::string result = folder.Run(
      [&] {
        PswDatabase db;
        if (db.Open(path, SecureString("pw")) != 0) return std::string("cannot open");
        // Accounts enough to need more room than is left (the first saves may still fit).
        const CategoryRecord* more = db.AddCategory("More").record;
        for (int i = 0; more != nullptr && i < 40; ++i) {
          db.AddAccount(*more, test::Texts("n" + std::to_string(i), "u", "p", "", std::string(700, 'r')));
        }
        const std::string before = ReadFile(path);
        const int message = db.AddCategory("Last").message;
        const std::string state = ReadFile(path) == before ? "as it was" : "changed";
        return std::to_string(message) + "|" + LastWrite(path) + "|" + state;
      },
      [&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
          ::_exit(253);
        }
        {
          PswDatabase db;
          db.Create(path, SecureString("pw"));
        }
        ::chown(path.c_str(), kNobody, kNobody);
        // Fill what is left.
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
      });

  EXPECT_EQ(result, std::to_string(database_message::kFileFailed) + "|unchanged|cannot write " + path +
                        " (No space left on device); the file on disk is unchanged|as it was");
}

// A new database where the folder takes no new file: nothing is created, and the
// text says so rather than calling a file that never was "unchanged".
TEST(ClosedFolderWrites, ANewDatabaseIsNotCreated) {
  SKIP_UNLESS_ROOT();
  ClosedFolder folder;
  const std::string path = folder.File("new.psw");
  const std::string result = folder.Run([&] {
    PswDatabase db;
    const int message = db.Create(path, SecureString("pw"));
    return std::to_string(message) + "|" + LastWrite(path);
  });
  EXPECT_EQ(result, std::to_string(database_message::kFileFailed) + "|folder refused|cannot create a file in " +
                        fs::FolderOf(path) + " (Permission denied); choose another folder (nothing was written)");
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace quillet
