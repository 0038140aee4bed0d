/*
 * Records and checks which version of a file a program last saw. IdentityOf joins a stat result
 * with an MD5 digest, ReadFileIdentity takes both from one open descriptor, and CompareWithFile
 * checks a path against a remembered identity. The comparison stats first and reads bytes only
 * when device, inode, size and time all match, so a changed file usually costs no read. The
 * helpers keep errno across closing, so callers can report the real cause of a failure.
 */
#include "fs/file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/read_file.h"
#include "tools/md5.h"

namespace quillet::fs {
namespace {

// Compares every field that comes from stat, but not the digest; the digest is checked only after
// this passes.
bool SameVersion(const struct stat& st, const FileIdentity& expected) {
  return st.st_dev == expected.device && st.st_ino == expected.inode && st.st_size == expected.size &&
         st.st_mtim.tv_sec == expected.modifiedSeconds && st.st_mtim.tv_nsec == expected.modifiedNanoseconds;
}

// Closes a descriptor on every path, keeping errno.
struct OpenFile {
  int fd;
  ~OpenFile() {
    // Closing can itself set errno, which would hide the failure the caller is about to report.
    const int cause = errno;
    if (fd >= 0) ::close(fd);
    errno = cause;
  }
};

// Digests the whole content of an open file, from where it stands to its end.
bool DigestFile(int fd, ContentDigest& digest) {
  tools::Md5 md5;
  std::vector<std::uint8_t> buffer(256 * 1024);
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    md5.Update(buffer.data(), static_cast<std::size_t>(n));
  }
  digest = md5.Final();
  return true;
}

}  // namespace

ContentDigest DigestOf(const void* bytes, std::size_t size) {
  return tools::Md5Of({static_cast<const char*>(bytes), size});
}

FileIdentity IdentityOf(const struct stat& st, const ContentDigest& digest) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.modifiedSeconds = st.st_mtim.tv_sec;
  identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
  identity.digest = digest;
  return identity;
}

std::optional<FileIdentity> ReadFileIdentity(const std::string& path) {
  const OpenFile file{OpenPlainFile(path)};
  struct stat st {};
  ContentDigest digest;
  // The status and the digest come from the same descriptor, so both describe one file even if the
  // name is replaced meanwhile.
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !DigestFile(file.fd, digest)) return std::nullopt;
  return IdentityOf(st, digest);
}

FileComparison CompareWithFile(const std::string& path, const FileIdentity& expected) {
  struct stat st {};
  // A missing file, or a missing folder on the path, counts as another version rather than as a
  // failure.
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileComparison::kChanged : FileComparison::kFailed;
  }
  if (!SameVersion(st, expected)) return FileComparison::kChanged;

  const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return errno == ENOENT ? FileComparison::kChanged : FileComparison::kFailed;
  // The name may have moved on to another file since the stat.
  if (::fstat(file.fd, &st) != 0) return FileComparison::kFailed;
  if (!SameVersion(st, expected)) return FileComparison::kChanged;
  ContentDigest digest;
  if (!DigestFile(file.fd, digest)) return FileComparison::kFailed;
  return digest == expected.digest ? FileComparison::kSame : FileComparison::kChanged;
}

}  // namespace quillet::fs
