#pragma once
// What tells one version of a file from another: where it lies (device and inode),
// its size, its modification time to the nanosecond, and a digest of its bytes.
// Replacing a file through a rename gives it a new inode; rewriting it in place
// changes its time and, in all likelihood, its size or bytes; a writer that keeps
// size and time (a copy tool that restores the time) still changes the digest.
//
// A program that read or wrote a file remembers its identity and compares it with
// the file on disk before it writes again: a difference means another program wrote
// the file meanwhile, and writing over it would lose that program's change.
//
// The digest detects change, not tampering: MD5 over the bytes, which another
// program writing the same file has no reason to collide with.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillet::fs {

using ContentDigest = std::array<std::uint8_t, 16>;

ContentDigest DigestOf(const void* bytes, std::size_t size);

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  ContentDigest digest{};

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of a file with the status `st` whose bytes, read in full, are `digest`.
FileIdentity IdentityOf(const struct stat& st, const ContentDigest& digest);

// The identity of the file at `path` as it is now (its bytes read in full); nullopt,
// with errno at the cause, when it cannot be read (ENOENT: there is no file).
std::optional<FileIdentity> ReadFileIdentity(const std::string& path);

// How the file at `path` compares with an identity remembered for it.
enum class FileComparison {
  kSame,     // same place, size, time and bytes
  kChanged,  // another version, or no file at all
  kFailed,   // the file could not be examined (errno holds the cause)
};

// Compares the file at `path` (a symbolic link is followed) with `expected`. The
// bytes are read and digested only when place, size and time all agree.
FileComparison CompareWithFile(const std::string& path, const FileIdentity& expected);

}  // namespace quillet::fs
