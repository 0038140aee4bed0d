#pragma once
// The write lock of a file that several programs may change: an exclusive advisory
// lock (flock) on a lock file beside it, ".<name>.lock", which stays in place and
// stays empty. Every program of ours that reads a file to write it back takes the
// lock first and keeps it until the new file has taken the old one's place, so that
// two such programs take turns instead of writing over each other's changes.
//
// The lock belongs to the open lock file: it ends when the lock is released, the
// object dropped, or the process ends in any way (an error, a signal, kill -9); a
// lock of a process that no longer runs never blocks anyone. The descriptor is
// closed on exec, so no program started meanwhile keeps it alive.
//
// Where the folder takes no new file (and so no lock file), the file itself is
// locked: writes there go in place, so the file keeps its inode and its lock.

#include <chrono>
#include <string>

namespace quillet::fs {

// How long a writer waits for another one by default.
inline constexpr std::chrono::milliseconds kDefaultLockWait{10000};

// The lock file of `path` (a symbolic link is followed first, so that every name of
// a file shares one lock).
std::string LockFileOf(const std::string& path);

class FileLock {
 public:
  enum class Result {
    kLocked,
    kBusy,         // another process held the lock for the whole wait
    kUnavailable,  // nothing to lock: no lock file can be made and the file does not exist
    kRefused,      // the lock file is not a plain file of this user's or the folder owner's
                   // (a pipe, a link, a folder, another user's file): nothing waited for or made
  };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock() { Release(); }

  // Takes the write lock of `path`, waiting up to `wait` while another process holds
  // it. A lock already held by this object is released first. The lock file is opened
  // without blocking and without following a link. Where `path` is a link that must
  // not be followed (see ResolveTarget), nothing is made: kUnavailable.
  Result Acquire(const std::string& path, std::chrono::milliseconds wait = kDefaultLockWait);
  void Release() noexcept;
  bool Held() const noexcept { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace quillet::fs
