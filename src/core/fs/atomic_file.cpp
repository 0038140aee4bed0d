#include "fs/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace quillet::fs {
namespace {

mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::size_t kSuffixLength = 10;

// ".<name>.tmp-<letters>" beside the target; a fresh suffix on every call.
std::string TemporaryName(const std::string& target) {
  static std::atomic<std::uint64_t> calls{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                       (calls.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i, bits /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return folder + "." + BaseNameOf(target) + ".tmp-" + suffix;
}

// Whether `name` (a name in the target's folder) is a temporary name of `base`.
bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".tmp-";
  if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// Removes the temporary files of `target` that a killed process left behind: files
// of this user with a temporary name of the target that nobody holds locked. A
// writer locks its file from the moment it makes it; one caught between making and
// locking would see its Commit fail, and the target stays as it was.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string base = BaseNameOf(target);
  const int cause = errno;
  DIR* dir = ::opendir(FolderOf(target).c_str());
  if (dir == nullptr) {
    errno = cause;
    return;
  }
  const int dfd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryNameOf(name, base)) continue;
    const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dfd, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
  errno = cause;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

bool MayReplace(const std::string& path, const struct stat& st) {
  if (::geteuid() == 0) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) return true;
    errno = EACCES;
    return false;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& path, mode_t newFileMode, Durability durability) {
  Discard();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  durability_ = durability;
  target_ = ResolveTarget(path);
  if (target_.back() == '/') {  // names a folder
    errno = EISDIR;
    return false;
  }
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (exists && !MayReplace(target_, st)) return false;
  finalMode_ = exists ? st.st_mode & 07777 : newFileMode & ~CurrentUmask();

  RemoveStaleTemporaries(target_);
  if (CreateBeside()) return true;
  // A folder that takes no new file (a shared folder where only this file is ours):
  // the file is written in place.
  if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace();
  return false;
}

// The new file is its owner's alone until Commit gives it its final permission bits:
// a temporary file that a killed process leaves behind may hold secrets.
bool AtomicFileWriter::CreateBeside() {
  // A file without a name is given one through /proc at Commit; without /proc it
  // gets a name from the start.
  fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivateFileMode);
  unnamed_ = fd_ >= 0;
  if (unnamed_ && ::access(DescriptorPath(fd_).c_str(), F_OK) != 0) {
    ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd_ >= 0) {
      temp_ = std::move(name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return false;
  // Held until the file is renamed or removed: the mark of a file in use.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  return true;
}

// Not atomic: the old content is gone from here on, and a failed write leaves a
// partial file. Used only where the folder leaves no other way to write the file.
bool AtomicFileWriter::OpenInPlace() {
  fd_ = ::open(target_.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
  inPlace_ = fd_ >= 0;
  return inPlace_;
}

bool AtomicFileWriter::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool AtomicFileWriter::LinkAs(const std::string& name) const {
  return ::linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) return false;
  if (durability_ == Durability::kSynced && ::fsync(fd_) != 0) {
    Discard();
    return false;
  }
  if (inPlace_) {
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    inPlace_ = false;
    return closed;
  }
  if (::fchmod(fd_, finalMode_) != 0) {
    Discard();
    return false;
  }
  for (int attempt = 0; unnamed_ && temp_.empty() && attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    if (LinkAs(name)) {
      temp_ = std::move(name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (temp_.empty()) {
    Discard();
    return false;
  }
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  temp_.clear();
  if (durability_ == Durability::kSynced) SyncFolder(FolderOf(target_));
  return true;
}

void AtomicFileWriter::Discard() noexcept {
  const int cause = errno;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  inPlace_ = false;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  errno = cause;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t newFileMode) {
  AtomicFileWriter writer;
  return writer.Open(path, newFileMode) && writer.Write(data, size) && writer.Commit();
}

}  // namespace quillet::fs
