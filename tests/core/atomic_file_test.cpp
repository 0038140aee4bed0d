#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "fs/atomic_file.h"
#include "test_support.h"

namespace quillet::fs {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::size_t EntriesIn(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacesContentAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.File("data.bin");
  ASSERT_TRUE(WriteFileAtomically(path, "first", 5, kPrivateFileMode));
  EXPECT_EQ(ReadFile(path), "first");
  EXPECT_EQ(ModeOf(path), 0600u);

  chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(path, "second!", 7, kPrivateFileMode));
  EXPECT_EQ(ReadFile(path), "second!");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
  TempDir dir;
  const std::string real = dir.File("real.bin");
  const std::string link = dir.File("link.bin");
  WriteFile(real, "old");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(WriteFileAtomically(link, "new", 3));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "new");
}

// Someone else's link in a sticky folder that everybody may write (/tmp) is not
// followed, as the kernel refuses it to ordinary opens, also at the end of a chain of
// links; a link of this user or of the folder's owner is.
TEST(AtomicFile, OthersLinksInASharedStickyFolderAreNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to user 65534";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  const std::string real = dir.File("real.bin");
  const std::string theirs = dir.File("theirs.bin");
  const std::string chain = dir.File("chain.bin");
  WriteFile(real, "old");
  std::filesystem::create_symlink(real, theirs);
  std::filesystem::create_symlink("theirs.bin", chain);
  ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);

  for (const std::string& link : {theirs, chain}) {
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(link, "new", 3)) << link;
    EXPECT_EQ(errno, EACCES) << link;
    EXPECT_EQ(ReadFile(real), "old");
    EXPECT_TRUE(std::filesystem::is_symlink(theirs));
  }
  ASSERT_EQ(::lchown(theirs.c_str(), 0, 0), 0);  // the folder's owner's own link
  EXPECT_TRUE(WriteFileAtomically(chain, "new", 3));
  EXPECT_EQ(ReadFile(real), "new");
}

TEST(AtomicFile, FailureLeavesTheTargetAndTheFolderAsTheyWere) {
  TempDir dir;
  EXPECT_FALSE(WriteFileAtomically(dir.File("missing/x.bin"), "x", 1));
  EXPECT_EQ(EntriesIn(dir.path()), 0u);

  // A writer that is dropped before committing leaves the old content.
  const std::string path = dir.File("kept.bin");
  WriteFile(path, "precious");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("partial", 7));
  }
  EXPECT_EQ(ReadFile(path), "precious");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  // A folder in the target's place is not replaced.
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_FALSE(WriteFileAtomically(dir.File("folder"), "x", 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));

  // A write that runs out of room fails and keeps the old file.
  if (access("/dev/full", W_OK) == 0) {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_EQ(dup2(full, writer.Descriptor()), writer.Descriptor());
    close(full);
    EXPECT_FALSE(writer.Write("doomed", 6));
  }
  EXPECT_EQ(ReadFile(path), "precious");
}

// A file its owner may not write is refused before anything is made, as the file
// failure: for root too, when the file has no write bit at all. Any write bit lets
// its owner (and root) replace it.
TEST(AtomicFile, WriteProtectedTargetsAreRefusedAndKept) {
  struct Case {
    mode_t mode;
    bool replaced;
  };
  for (const Case& c : {Case{0444, false}, Case{0400, false}, Case{0000, false}, Case{0200, true}, Case{0640, true}}) {
    TempDir dir;
    const std::string path = dir.File("kept.bin");
    WriteFile(path, "precious");
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    errno = 0;
    EXPECT_EQ(WriteFileAtomically(path, "replaced", 8), c.replaced) << std::oct << c.mode;
    if (!c.replaced) EXPECT_EQ(errno, EACCES) << std::oct << c.mode;
    EXPECT_EQ(ModeOf(path), c.mode) << std::oct << c.mode;
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadFile(path), c.replaced ? "replaced" : "precious") << std::oct << c.mode;
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << std::oct << c.mode;
  }
}

// Until Commit the new file is its owner's alone, whatever mode the target gets.
TEST(AtomicFile, TheNewFileIsPrivateUntilCommitted) {
  TempDir dir;
  const std::string path = dir.File("shared.txt");
  const mode_t saved = umask(022);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path, kDefaultFileMode));
  struct stat st {};
  ASSERT_EQ(fstat(writer.Descriptor(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_TRUE(writer.Write("x", 1));
  ASSERT_TRUE(writer.Commit());
  umask(saved);
  EXPECT_EQ(ModeOf(path), 0644u);
}

// Temporary files of the target that a killed process left behind go before the next
// write to it; one still in use (locked), other targets' and other names stay.
TEST(AtomicFile, StaleTemporaryFilesOfTheTargetAreRemoved) {
  TempDir dir;
  const std::string path = dir.File("db.psw");
  WriteFile(path, "old");
  struct Case {
    const char* name;
    bool locked;
    bool stays;
  };
  const Case cases[] = {
      {".db.psw.tmp-0123456789", false, false},   {".db.psw.tmp-abcdefghij", false, false},
      {".db.psw.tmp-zyxwvutsrq", true, true},  // a writer at work
      {".other.psw.tmp-0123456789", false, true}, {".db.psw.tmp-short", false, true},
      {".db.psw.tmp-0123456789x", false, true},   {"db.psw.tmp-0123456789", false, true},
  };
  std::vector<int> held;
  for (const Case& c : cases) {
    WriteFile(dir.File(c.name), "leftover");
    if (c.locked) {
      held.push_back(open(dir.File(c.name).c_str(), O_RDONLY));
      ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
    }
  }
  ASSERT_TRUE(WriteFileAtomically(path, "new", 3));
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), c.stays) << c.name;
  EXPECT_EQ(ReadFile(path), "new");
  for (int fd : held) close(fd);
}

}  // namespace
}  // namespace quillet::fs
