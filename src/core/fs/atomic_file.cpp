#include "fs/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fs/folders.h"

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

void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// ".<name>.tmp-<letters>" beside the target; a fresh suffix on every call.
std::string TemporaryName(const std::string& target) {
  static std::atomic<std::uint64_t> calls{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                       (calls.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (int i = 0; i < 10; ++i, bits /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + base + ".tmp-" + suffix;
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

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& path, mode_t newFileMode, Durability durability) {
  Discard();
  if (path.empty()) return false;
  durability_ = durability;
  target_ = ResolveTarget(path);
  if (target_.back() == '/') return false;  // names a folder
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;

  // A file without a name is given one through /proc at Commit; without /proc it
  // gets a name from the start.
  fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode);
  unnamed_ = fd_ >= 0;
  if (unnamed_ && ::access(DescriptorPath(fd_).c_str(), F_OK) != 0) {
    ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode & ~CurrentUmask());
    if (fd_ >= 0) {
      temp_ = std::move(name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) return false;
  if (exists && ::fchmod(fd_, st.st_mode & 07777) != 0) {
    Discard();
    return false;
  }
  return true;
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
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t newFileMode) {
  AtomicFileWriter writer;
  return writer.Open(path, newFileMode) && writer.Write(data, size) && writer.Commit();
}

}  // namespace quillet::fs
