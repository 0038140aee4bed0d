// The write lock of a file and the identity of a file's version: a second writer
// waits for the first and gives up after its wait; a lock ends with its holder,
// however the holder ends; every change another program can make to a file shows
// in its identity.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "fs/file_identity.h"
#include "fs/file_lock.h"
#include "test_support.h"

extern char** environ;

namespace quillet::fs {
namespace {

using namespace std::chrono_literals;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using Clock = std::chrono::steady_clock;

TEST(FileLock, ASecondWriterWaitsThenGivesUp) {
  TempDir dir;
  const std::string path = dir.File("vault.psw");
  WriteFile(path, "content");
  FileLock first;
  ASSERT_EQ(first.Acquire(path), FileLock::Result::kLocked);

  FileLock second;
  const auto start = Clock::now();
  EXPECT_EQ(second.Acquire(path, 200ms), FileLock::Result::kBusy);
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_FALSE(second.Held());

  // Another name of the same file (a symbolic link) shares its lock.
  std::filesystem::create_symlink(path, dir.File("link.psw"));
  EXPECT_EQ(second.Acquire(dir.File("link.psw"), 0ms), FileLock::Result::kBusy);

  first.Release();
  EXPECT_EQ(second.Acquire(path, 0ms), FileLock::Result::kLocked);
  // The lock file beside the file: the owner's alone, empty; the file itself untouched.
  struct stat st {};
  ASSERT_EQ(::stat(LockFileOf(path).c_str(), &st), 0);
  EXPECT_EQ(LockFileOf(path), dir.File(".vault.psw.lock"));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(ReadFile(path), "content");
}

TEST(FileLock, AWaitingWriterGoesOnAsSoonAsTheHolderIsDone) {
  TempDir dir;
  const std::string path = dir.File("vault.psw");
  FileLock first;
  ASSERT_EQ(first.Acquire(path), FileLock::Result::kLocked);  // no file yet: its lock file is enough
  std::thread holder([&] {
    std::this_thread::sleep_for(300ms);
    first.Release();
  });
  FileLock second;
  const auto start = Clock::now();
  EXPECT_EQ(second.Acquire(path, 20s), FileLock::Result::kLocked);
  EXPECT_LT(Clock::now() - start, 10s);
  holder.join();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FileLock, NothingToLockWhereNoLockFileCanBeMade) {
  TempDir dir;
  FileLock lock;
  EXPECT_EQ(lock.Acquire(dir.File("no-such-folder/vault.psw"), 0ms), FileLock::Result::kUnavailable);
  EXPECT_FALSE(lock.Held());
}

// What another user can put in the lock file's place in a folder both may write: each
// is refused at once, and nothing is made where a link points. (A pipe would block
// the open for ever; another user's file would let that user hold every writer off.)
TEST(FileLock, RefusesALockFileThatIsNotAPlainFileOfTheUsers) {
  TempDir dir;
  const std::string path = dir.File("vault.psw");
  const std::string lockFile = dir.File(".vault.psw.lock");
  WriteFile(path, "database");
  std::vector<std::function<void()>> plants = {
      [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0666), 0); },
      [&] { std::filesystem::create_symlink(dir.File("elsewhere"), lockFile); },
      [&] { std::filesystem::create_directory(lockFile); },
  };
  // Another user's file: root can give it away.
  if (::geteuid() == 0) {
    plants.push_back([&] {
      WriteFile(lockFile, "");
      ASSERT_EQ(::chown(lockFile.c_str(), 65534, 65534), 0);
    });
  }
  for (const auto& plant : plants) {
    std::filesystem::remove_all(lockFile);
    plant();
    FileLock lock;
    const auto start = Clock::now();
    EXPECT_EQ(lock.Acquire(path, 2s), FileLock::Result::kRefused);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere")));
  }
}

// Another user's link in a sticky folder that everybody may write is not followed by
// the write, so nothing is made for it either, beside the link or its target.
TEST(FileLock, MakesNothingForALinkTheWriteWillNotFollow) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link to another user";
  TempDir dir;
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  WriteFile(dir.File("vault.psw"), "database");
  const std::string link = shared + "/link.psw";
  std::filesystem::create_symlink(dir.File("vault.psw"), link);
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  FileLock lock;
  EXPECT_EQ(lock.Acquire(link, 0ms), FileLock::Result::kUnavailable);
  EXPECT_FALSE(std::filesystem::exists(shared + "/.link.psw.lock"));
  EXPECT_FALSE(std::filesystem::exists(dir.File(".vault.psw.lock")));
}

// How a process that holds the lock ends.
enum class Ending { kExitWithoutRelease, kTerminated, kKilled, kStartedAProgram };

// Runs a child that takes the lock and ends as `ending` says; afterwards the lock is
// free for this process.
void CheckLockEndsWith(Ending ending) {
  TempDir dir;
  const std::string path = dir.File("vault.psw");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock lock;
    if (lock.Acquire(path, 0ms) != FileLock::Result::kLocked) ::_exit(2);
    if (ending == Ending::kStartedAProgram) {
      // A program started while the lock is held, outliving the process.
      pid_t sleeper = 0;
      char sleep[] = "sleep", seconds[] = "30";
      char* argv[] = {sleep, seconds, nullptr};
      if (::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ) != 0) ::_exit(3);
      const std::string pid = std::to_string(sleeper) + "\n";
      (void)!::write(ready[1], pid.data(), pid.size());
      ::_exit(0);
    }
    (void)!::write(ready[1], "0\n", 2);
    if (ending == Ending::kExitWithoutRelease) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char buffer[32] = {};
  ASSERT_GT(::read(ready[0], buffer, sizeof buffer - 1), 0);
  ::close(ready[0]);
  const pid_t sleeper = std::atoi(buffer);

  FileLock mine;
  if (ending == Ending::kTerminated || ending == Ending::kKilled) {
    EXPECT_EQ(mine.Acquire(path, 0ms), FileLock::Result::kBusy);
    ::kill(child, ending == Ending::kTerminated ? SIGTERM : SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(mine.Acquire(path, 1s), FileLock::Result::kLocked);
  if (sleeper > 0) {
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);  // not ours: reaped by init; the kill is what matters
  }
}

TEST(FileLock, EndsWithItsHolderHoweverItEnds) {
  for (const Ending ending :
       {Ending::kExitWithoutRelease, Ending::kTerminated, Ending::kKilled, Ending::kStartedAProgram}) {
    SCOPED_TRACE(static_cast<int>(ending));
    CheckLockEndsWith(ending);
  }
}

// ---- File identity -----------------------------------------------------------------

void SetModified(const std::string& path, const FileIdentity& identity) {
  const timespec times[2] = {{0, UTIME_OMIT}, {identity.modifiedSeconds, identity.modifiedNanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileIdentity, IsTheFileAsRead) {
  TempDir dir;
  const std::string path = dir.File("vault.psw");
  WriteFile(path, "version one");
  const auto identity = ReadFileIdentity(path);
  ASSERT_TRUE(identity);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(*identity, IdentityOf(st, DigestOf("version one", 11)));
  EXPECT_EQ(CompareWithFile(path, *identity), FileComparison::kSame);
  EXPECT_FALSE(ReadFileIdentity(dir.File("missing")));
}

// Every way another program may write the file is seen, also one that keeps the
// size and puts the modification time back.
TEST(FileIdentity, SeesEveryChangeOfTheFile) {
  const struct {
    const char* what;
    std::function<void(const std::string& path, const FileIdentity& before)> change;
  } kChanges[] = {
      {"replaced by an identical copy",
       [](const std::string& path, const FileIdentity&) {
         WriteFile(path + ".new", ReadFile(path));
         std::filesystem::rename(path + ".new", path);
       }},
      {"rewritten in place, same size, time put back",
       [](const std::string& path, const FileIdentity& before) {
         WriteFile(path, "version two");
         SetModified(path, before);
       }},
      {"grown", [](const std::string& path, const FileIdentity&) { WriteFile(path, "version one, longer"); }},
      {"touched",
       [](const std::string& path, const FileIdentity& before) {
         SetModified(path, {.modifiedSeconds = before.modifiedSeconds + 1});
       }},
      {"removed", [](const std::string& path, const FileIdentity&) { std::filesystem::remove(path); }},
  };
  for (const auto& c : kChanges) {
    TempDir dir;
    const std::string path = dir.File("vault.psw");
    WriteFile(path, "version one");
    const auto before = ReadFileIdentity(path);
    ASSERT_TRUE(before);
    c.change(path, *before);
    EXPECT_EQ(CompareWithFile(path, *before), FileComparison::kChanged) << c.what;
  }
}

}  // namespace
}  // namespace quillet::fs
