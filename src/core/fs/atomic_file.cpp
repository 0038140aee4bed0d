#include "fs/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fs/folders.h"
#include "fs/read_file.h"

namespace quillet::fs {
namespace {

mode_t CurrentUmask() {
  const std::string umask = ProcessStatusField("Umask");
  return umask.empty() ? 022 : static_cast<mode_t>(std::strtoul(umask.c_str(), nullptr, 8));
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
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (calls.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i, bits /= 36)
    suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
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

// Whether a link (lstat'ed as `link`) may be followed: not when it lies in a sticky
// folder that everybody may write and belongs neither to this user nor to the folder's
// owner (someone else's link in /tmp).
bool MayFollow(const std::string& path, const struct stat& link) {
  struct stat folder {};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

thread_local WriteReport lastReport;
std::atomic<long long> inPlaceFailureAfter{-1};

}  // namespace

const WriteReport& LastWriteReport() { return lastReport; }

namespace testing {
void FailInPlaceWritesAfter(long long bytes) { inPlaceFailureAfter = bytes; }
}  // namespace testing

bool ResolveTarget(const std::string& path, std::string& resolved) {
  std::string current = path;
  // As many links as the kernel follows in one lookup.
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      resolved = std::move(current);
      return true;
    }
    if (!MayFollow(current, link)) {
      errno = EACCES;
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(link.st_size, 255)) + 1);
    const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(text.data(), static_cast<std::size_t>(n));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  errno = ELOOP;
  return false;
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
  durability_ = durability;
  existed_ = false;
  target_ = path;
  if (path.empty()) {
    errno = ENOENT;
    return Fail(WriteOutcome::kUnchanged);
  }
  if (!ResolveTarget(path, target_)) return Fail(WriteOutcome::kUnchanged);
  if (target_.back() == '/') {  // names a folder
    errno = EISDIR;
    return Fail(WriteOutcome::kUnchanged);
  }
  struct stat st {};
  existed_ = ::lstat(target_.c_str(), &st) == 0;
  if (existed_ && !S_ISREG(st.st_mode)) {
    // A folder, or a link put in place since it was resolved.
    errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
    return Fail(WriteOutcome::kUnchanged);
  }
  if (existed_ && !MayReplace(target_, st)) return Fail(WriteOutcome::kUnchanged);
  finalMode_ = existed_ ? st.st_mode & 07777 : newFileMode & ~CurrentUmask();

  RemoveStaleTemporaries(target_);
  if (!CreateBeside()) {
    const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
    return Fail(refused ? WriteOutcome::kFolderRefused : WriteOutcome::kUnchanged);
  }
  lastReport = WriteReport{WriteOutcome::kUnchanged, existed_, 0, FolderOf(target_), target_, {}};
  return true;
}

bool AtomicFileWriter::Fail(WriteOutcome outcome) {
  const int cause = errno;
  Discard();
  lastReport = WriteReport{outcome, existed_, cause, FolderOf(target_), target_, {}};
  errno = cause;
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

bool AtomicFileWriter::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(WriteOutcome::kUnchanged);
    }
    if (w == 0) {
      errno = EIO;
      return Fail(WriteOutcome::kUnchanged);
    }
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
  if (durability_ == Durability::kSynced && ::fsync(fd_) != 0) return Fail(WriteOutcome::kUnchanged);
  if (::fchmod(fd_, finalMode_) != 0) return Fail(WriteOutcome::kUnchanged);
  for (int attempt = 0; unnamed_ && temp_.empty() && attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    if (LinkAs(name)) {
      temp_ = std::move(name);
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (temp_.empty()) return Fail(WriteOutcome::kUnchanged);
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(WriteOutcome::kUnchanged);
  temp_.clear();
  if (durability_ == Durability::kSynced) SyncFolder(FolderOf(target_));
  lastReport.outcome = WriteOutcome::kWritten;
  return true;
}

void AtomicFileWriter::Discard() noexcept {
  const int cause = errno;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  errno = cause;
}

namespace {

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies the `size` bytes of `fd` to `path`, a file of the user's own (0600), replaced whole.
bool CopyAside(int fd, off_t size, const std::string& path) {
  if (!CreateFolders(FolderOf(path), 0700)) return false;
  AtomicFileWriter copy;
  if (!copy.Open(path, kPrivateFileMode)) return false;
  copy.SetFinalMode(kPrivateFileMode);
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0; at < size;) {
    const ssize_t r = ::pread(fd, buffer.data(), buffer.size(), at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // the file shrank under us
      return false;
    }
    if (!copy.Write(buffer.data(), static_cast<std::size_t>(r))) return false;
    at += r;
  }
  return copy.Commit();
}

// Writes `size` bytes over the existing file `target` (already resolved and checked)
// and sets `report`. Nothing changes until its new size is reserved and the previous
// content is copied aside; from the first byte written on, a failure may leave it damaged.
bool WriteInPlace(const std::string& target, const char* data, std::size_t size, const std::string& copyPath,
                  WriteReport& report) {
  auto fail = [&report](WriteOutcome outcome) {
    report.outcome = outcome;
    report.cause = errno;
    return false;
  };
  const Descriptor file{::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) return fail(WriteOutcome::kUnchanged);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return fail(WriteOutcome::kUnchanged);
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return fail(WriteOutcome::kUnchanged);
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    errno = EFBIG;
    return fail(WriteOutcome::kUnchanged);
  }
  // The blocks of the new content are reserved without changing the file, so that a
  // full disk refuses the write here rather than half way through it.
  if (size > 0 && ::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
    return fail(WriteOutcome::kUnchanged);
  }
  if (!CopyAside(file.fd, st.st_size, copyPath)) return fail(WriteOutcome::kUnchanged);
  report.copy = copyPath;

  const long long failAfter = inPlaceFailureAfter.load();
  std::size_t done = 0;
  while (done < size) {
    std::size_t n = std::min<std::size_t>(size - done, 1 << 20);
    if (failAfter >= 0)
      n = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(0LL, failAfter - static_cast<long long>(done))));
    const ssize_t w = n == 0 ? 0 : ::pwrite(file.fd, data + done, n, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return fail(done == 0 ? WriteOutcome::kUnchanged : WriteOutcome::kMayBeDamaged);
    }
    done += static_cast<std::size_t>(w);
  }
  if (::fsync(file.fd) != 0 ||
      (st.st_size > static_cast<off_t>(size) && ::ftruncate(file.fd, static_cast<off_t>(size)) != 0) ||
      ::fsync(file.fd) != 0) {
    return fail(WriteOutcome::kMayBeDamaged);
  }
  report.outcome = WriteOutcome::kWrittenInPlace;
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t newFileMode,
                         const InPlaceCopy* inPlace) {
  AtomicFileWriter writer;
  if (writer.Open(path, newFileMode)) return writer.Write(data, size) && writer.Commit();
  WriteReport report = lastReport;
  if (inPlace == nullptr || report.outcome != WriteOutcome::kFolderRefused || !report.existed) return false;
  // A database in a folder where only the file itself is ours.
  const bool written = WriteInPlace(report.target, static_cast<const char*>(data), size, inPlace->path, report);
  lastReport = report;
  errno = report.cause;
  return written;
}

}  // namespace quillet::fs
