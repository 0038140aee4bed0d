#include "fs/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

// The descriptor to lock: the lock file (made when missing), else, where the folder
// takes no new file, the file itself.
int OpenLockTarget(const std::string& target) {
  const int fd = ::open(LockFileOf(target).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) return fd;
  return ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// The file a write of `path` replaces; the path itself where the writer refuses to
// follow its link (the write then fails on its own).
std::string LockedTarget(const std::string& path) {
  std::string target;
  return ResolveTarget(path, target) ? target : path;
}

}  // namespace

std::string LockFileOf(const std::string& path) {
  const std::string target = LockedTarget(path);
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
  const int fd = OpenLockTarget(LockedTarget(path));
  if (fd < 0) return Result::kUnavailable;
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
