/*
 * Writes a tool's output to a new file beside the target and puts it in the target's place only on
 * Commit. Open makes the file as an unnamed O_TMPFILE file when /proc can later name it, or else
 * under a fresh hidden name from TemporaryName. Commit gives an unnamed file such a name, closes
 * it and renames it over the target. fd_ and temp_ carry the state from Open to Commit. Discard
 * runs on every failure and in the destructor, and the calls go Open, writes through Descriptor,
 * then Commit or Discard.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "fs/atomic_file.h"

namespace quillet::tools {
namespace {

// ".<name>.tmp-<letters>" beside the target; a fresh suffix on every call.
std::string TemporaryName(const std::string& target) {
  static std::atomic<std::uint64_t> calls{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^
                       static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                       (calls.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  // Base 36, lowest digit first, keeping ten digits: bits 71 gives 'z' (71 % 36 = 35), then '1',
  // then eight '0's. For "/a/b.txt" the result is "/a/.b.txt.tmp-" plus these digits.
  for (int i = 0; i < 10; ++i, bits /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + base + ".tmp-" + suffix;
}

}  // namespace

bool OutputFile::Open(const std::string& target, mode_t newFileMode) {
  // Reopening first drops any earlier file that was never committed.
  Discard();
  if (target.empty()) return false;
  target_ = fs::ResolveTarget(target);
  const auto slash = target_.rfind('/');
  // Also true for an empty resolved path, since npos + 1 wraps to 0.
  if (slash + 1 == target_.size()) return false;  // names a folder
  // "b.txt" gives ".", and "/b.txt" gives "/".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);

  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;

  // A file without a name vanishes by itself if the process dies before Commit.
  // It is given a name through /proc; without /proc it gets a name from the start.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode);
  unnamed_ = fd_ >= 0;
  // Commit names the unnamed file through this /proc entry, so without it the named way is taken
  // from the start.
  if (unnamed_ && ::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) != 0) {
    ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
  }
  // Only a name clash (EEXIST) is worth another try; any other error ends the attempts.
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    std::string name = TemporaryName(target_);
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
    if (fd_ >= 0) temp_ = std::move(name);
    else if (errno != EEXIST) break;
  }
  if (fd_ < 0) return false;
  // The new file replaces the target, so it takes the target's permission bits, including the
  // setuid, setgid and sticky bits.
  if (exists && ::fchmod(fd_, st.st_mode & 07777) != 0) {
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::LinkAs(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  // This fails with EEXIST when the name is taken, because a link never replaces an existing name;
  // the rename in Commit does the replacing.
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  if (unnamed_) {
    for (int attempt = 0; temp_.empty() && attempt < 100; ++attempt) {
      std::string name = TemporaryName(target_);
      if (LinkAs(name)) temp_ = std::move(name);
      else if (errno != EEXIST) break;
    }
    if (temp_.empty()) {
      Discard();
      return false;
    }
  }
  // A failed close counts as a failed commit, and the target is left as it was.
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  // Once renamed, the file has the target's name, so temp_ must be emptied or the destructor's
  // Discard would unlink the finished file.
  temp_.clear();
  return true;
}

void OutputFile::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Only a named file needs unlinking; an unnamed one disappears when its descriptor is closed.
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace quillet::tools
