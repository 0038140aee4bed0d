// Conflict copies found beside a database, and files moved to the desktop's trash,
// the trash read back by a separate program as a file manager reads it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "fs/conflict_copies.h"
#include "fs/trash.h"
#include "test_support.h"

namespace quillet::fs {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A copy keeps the original's stem exactly, and the original's extension must stay last. Between
// the stem and the extension there is exactly one mark. The mark is either ".sync-conflict-" with
// an 8-digit date, a 6-digit time and a non-empty id without '/'; or " (conflicted copy DATE)"
// with an optional time and an optional owner ending in "'s"; or " (N)" with N positive and
// without leading zeros. A name without an extension works the same way, and an empty stem is
// never matched.
TEST(ConflictCopies, NamesOfTheThreeSyncToolsAndNothingElse) {
  struct Case {
    const char* original;
    const char* candidate;
    bool copy;
  };
  const Case cases[] = {
      {"name.psw", "name.sync-conflict-20261217-101500-ABCDEFG.psw", true},
      {"name.psw", "name (conflicted copy 2026-12-17).psw", true},
      {"name.psw", "name (Ann's conflicted copy 2026-12-17).psw", true},
      {"name.psw", "name (conflicted copy 2026-12-17 101500).psw", true},
      {"name.psw", "name (1).psw", true},
      {"name.psw", "name (12).psw", true},
      {"密码 本.psw", "密码 本 (2).psw", true},
      {"a.b.psw", "a.b.sync-conflict-20261217-101500-X1Y2Z3Q.psw", true},
      {"vault", "vault (1)", true},
      {"vault", "vault.sync-conflict-20261217-101500-ABCDEFG", true},
      // Not copies: the file itself, other files, other extensions, broken marks.
      {"name.psw", "name.psw", false},
      {"name.psw", "other (1).psw", false},
      {"name.psw", "name (1).txt", false},
      {"name.psw", "name (1).psw.bak", false},
      {"name.psw", "name(1).psw", false},
      {"name.psw", "name (0).psw", false},
      {"name.psw", "name (01).psw", false},
      {"name.psw", "name (x).psw", false},
      {"name.psw", "name ().psw", false},
      {"name.psw", "name (1) (1).psw", false},
      {"name.psw", "name.sync-conflict-2026121-101500-ABCDEFG.psw", false},
      {"name.psw", "name.sync-conflict-20261217-101500-.psw", false},
      {"name.psw", "name.sync-conflict-20261217-101500-AB/CD.psw", false},
      {"name.psw", "name (conflicted copy 2026-12).psw", false},
      {"name.psw", "name (conflicted copy).psw", false},
      {"name.psw", "name (Ann conflicted copy 2026-12-17).psw", false},
      {"name.psw", "names (1).psw", false},
      {"name.psw", "nam (1).psw", false},
      {".psw", " (1).psw", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsConflictCopyName(c.original, c.candidate), c.copy) << c.original << " / " << c.candidate;
  }
  // The original and unrelated names are dropped, and the result is sorted whatever the input
  // order.
  EXPECT_EQ(ConflictCopyNames("name.psw", {"name (2).psw", "name.psw", "x.psw", "name (1).psw"}),
            (std::vector<std::string>{"name (1).psw", "name (2).psw"}));
}

// Names that match but belong to a folder or a symbolic link are left out. The results are full
// paths in byte order, and ' ' sorts before '.'. A missing folder gives an empty list rather than
// an error.
TEST(ConflictCopies, TheFolderGivesPlainFilesOnly) {
  TempDir dir;
  WriteFile(dir.File("name.psw"), "a");
  WriteFile(dir.File("name (1).psw"), "b");
  WriteFile(dir.File("name.sync-conflict-20261217-101500-ABCDEFG.psw"), "c");
  ASSERT_EQ(mkdir(dir.File("name (2).psw").c_str(), 0700), 0);
  ASSERT_EQ(symlink(dir.File("name (1).psw").c_str(), dir.File("name (3).psw").c_str()), 0);
  EXPECT_EQ(
      FindConflictCopies(dir.File("name.psw")),
      (std::vector<std::string>{dir.File("name (1).psw"), dir.File("name.sync-conflict-20261217-101500-ABCDEFG.psw")}));
  EXPECT_TRUE(FindConflictCopies(dir.File("missing/name.psw")).empty());
}

// What the trash holds, read by another program.
std::string ListTrash(const std::string& trash) {
  // The reader script's path comes from the build definition QUILLET_TRASH_READER. The trash path
  // is passed to the shell inside single quotes.
  std::string command = std::string("/usr/bin/python3 ") + QUILLET_TRASH_READER + " '" + trash + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // A failing reader still returns its output, behind a prefix, so that the output shows in the
  // failed expectation.
  return pclose(pipe) == 0 ? out : "reader failed: " + out;
}

// Lines "NAME\tPATH\t" without their deletion dates, which must be local times.
std::string WithoutDates(const std::string& listing) {
  // The pattern has no zone suffix, so a date written with 'Z' or an offset would not be removed
  // and the comparison would fail.
  static const std::regex date("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  return std::regex_replace(listing, date, "\n");
}

TEST(Trash, HomeTrashTakesTheFileWithItsInfoAndUniqueNames) {
  TempDir dir;
  const std::string trash = dir.File("data/Trash");
  ASSERT_EQ(mkdir(dir.File("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.File("b").c_str(), 0700), 0);
  const std::string odd = dir.File("a/密码 %#本 (1).psw");
  WriteFile(odd, "first");
  WriteFile(dir.File("b/密码 %#本 (1).psw"), "second");

  const TrashResult first = MoveToTrash(odd, trash);
  ASSERT_TRUE(first.moved) << first.cause;
  const TrashResult second = MoveToTrash(dir.File("b/密码 %#本 (1).psw"), trash);
  ASSERT_TRUE(second.moved) << second.cause;

  EXPECT_EQ(access(odd.c_str(), F_OK), -1);
  EXPECT_EQ(first.trashedFile, trash + "/files/密码 %#本 (1).psw");
  // The second file with the same name gets ".2" put before its extension, not after it.
  EXPECT_EQ(second.trashedFile, trash + "/files/密码 %#本 (1).2.psw");
  EXPECT_EQ(ReadFile(first.trashedFile), "first");
  EXPECT_EQ(ReadFile(second.trashedFile), "second");
  const std::string listing = ListTrash(trash);
  EXPECT_EQ(WithoutDates(listing),
            "密码 %#本 (1).2.psw\t" + dir.File("b/密码 %#本 (1).psw") + "\t\n" + "密码 %#本 (1).psw\t" + odd + "\t\n")
      << listing;
  // The info file stores the original path percent-encoded. The name's UTF-8 bytes become escapes,
  // and the space, '%' and '#' appear as %20, %25 and %23.
  EXPECT_NE(ReadFile(first.infoFile).find("%E5%AF%86%E7%A0%81%20%25%23"), std::string::npos);
}

// Each failure leaves the file as it was, and no trash info or file of it behind.
TEST(Trash, AFailureLeavesTheFileAndNoInfo) {
  struct Case {
    const char* name;
    std::string fileName;
    bool blockInfoFolder;
  };
  // The 254-byte name fits the usual 255-byte name limit of Linux filesystems, but the same name
  // with ".trashinfo" added does not.
  const Case cases[] = {
      {"info is no folder", "keep.psw", true},
      // The file's name fits, its name with ".trashinfo" does not.
      {"name too long for its info", std::string(250, 'n') + ".psw", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string trash = dir.File("Trash");
    ASSERT_EQ(mkdir(trash.c_str(), 0700), 0);
    if (c.blockInfoFolder) WriteFile(trash + "/info", "not a folder");
    WriteFile(dir.File(c.fileName), "data");
    const TrashResult result = MoveToTrash(dir.File(c.fileName), trash);
    EXPECT_FALSE(result.moved) << c.name;
    EXPECT_NE(result.cause, 0) << c.name;
    EXPECT_EQ(ReadFile(dir.File(c.fileName)), "data") << c.name;
    std::error_code ec;
    // The files folder may never have been made, which sets ec, or it may exist and be empty.
    // Either case passes.
    EXPECT_TRUE(std::filesystem::is_empty(trash + "/files", ec) || ec) << c.name;
    if (!c.blockInfoFolder) {
      EXPECT_TRUE(std::filesystem::is_empty(trash + "/info")) << c.name;
    }
  }
  TempDir other;
  const TrashResult gone = MoveToTrash(other.File("absent.psw"), other.File("Trash"));
  EXPECT_FALSE(gone.moved);
  EXPECT_EQ(gone.cause, ENOENT);
  // A missing source is found before anything else is done, so not even the trash folder is made.
  EXPECT_EQ(access(other.File("Trash").c_str(), F_OK), -1);
}

// A file on another device than the home trash goes to its own mount's trash,
// $top/.Trash-$uid, with a path relative to the mount.
TEST(Trash, AnotherDeviceUsesTheTrashOfItsMount) {
  struct stat shm {
  }, tmp{};
  TempDir home;
  // The test runs only where /dev/shm exists, is writable and lies on another device than the
  // temporary folder, so that the home trash cannot be used.
  if (stat("/dev/shm", &shm) != 0 || stat(home.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable /dev/shm on another device";
  }
  char pattern[] = "/dev/shm/quillet-trash-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string file = folder + "/copy (1).psw";
  WriteFile(file, "x");
  const TrashResult result = MoveToTrash(file, home.File("Trash"));
  // The mount's own trash sits at the mount's top and is named .Trash- followed by the user id.
  const std::string top = "/dev/shm/.Trash-" + std::to_string(getuid());
  const std::string listing = ListTrash(top);
  // The clean-up runs before the assertions, so a failure does not leave files behind in /dev/shm.
  std::remove(result.trashedFile.c_str());
  std::remove(result.infoFile.c_str());
  rmdir(folder.c_str());
  ASSERT_TRUE(result.moved) << result.cause;
  EXPECT_EQ(result.trash, top);
  // substr(9) strips "/dev/shm/" and leaves the path relative to the mount, as the info file
  // records it.
  EXPECT_NE(WithoutDates(listing).find("copy (1).psw\t" + folder.substr(9) + "/copy (1).psw\t\n"), std::string::npos)
      << listing;
  // The home trash is left untouched and not even created.
  EXPECT_EQ(access(home.File("Trash/files").c_str(), F_OK), -1);
}

}  // namespace
}  // namespace quillet::fs
