#include "fs/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "fs/atomic_file.h"

namespace quillet::fs {
namespace {

// Between two attempts: short enough that a writer follows the previous one almost at
// once, long enough to cost nothing while it waits.
constexpr std::chrono::milliseconds kRetryInterval{5};

// Whether a lock file of owner `uid` may be used: the user's own, or one of the
// folder's owner, who could replace the database itself anyway (a folder of an
// administrator's that holds the user's database).
bool TrustedOwner(uid_t uid, const std::string& lockFile) {
  if (uid == ::geteuid()) return true;
  const auto slash = lockFile.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : lockFile.substr(0, slash);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && st.st_uid == uid;
}

// The descriptor to lock: the lock file (made when missing), else, where the folder
// takes no new file, the file itself. -1 with `refused` set for a lock file that is
// there but is not a plain file of this user's (or the folder owner's): a pipe would
// block the open, a link lead elsewhere, and another user's file let that user hold
// every writer off.
int OpenLockTarget(const std::string& target, bool& refused) {
  refused = false;
  const std::string lockFile = LockFileOf(target);
  int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFileMode);
  struct stat st {};
  if (fd >= 0) {
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TrustedOwner(st.st_uid, lockFile)) return fd;
    ::close(fd);
    refused = true;
    errno = EPERM;
    return -1;
  }
  const int cause = errno;
  if (::lstat(lockFile.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && TrustedOwner(st.st_uid, lockFile))) {
    refused = true;
    errno = cause;
    return -1;
  }
  fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string LockFileOf(const std::string& path) {
  // The path itself where the writer refuses to follow its link.
  std::string target;
  if (!ResolveTarget(path, target)) target = path;
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".lock";
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::Result FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait) {
  Release();
  // A link that the write will refuse to follow: checked before anything is made
  // beside it.
  std::string target;
  if (!ResolveTarget(path, target)) return Result::kUnavailable;
  bool refused = false;
  const int fd = OpenLockTarget(target, refused);
  if (fd < 0) return refused ? Result::kRefused : Result::kUnavailable;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      // A file system without locks: nothing to wait for.
      ::close(fd);
      return Result::kUnavailable;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return Result::kBusy;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
  fd_ = fd;
  return Result::kLocked;
}

void FileLock::Release() noexcept {
  if (fd_ < 0) return;
  const int cause = errno;
  ::close(fd_);  // ends the lock
  fd_ = -1;
  errno = cause;
}

}  // namespace quillet::fs
