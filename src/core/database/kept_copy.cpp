/*
 * Names and writes the byte-for-byte copy kept beside a database file; KeptCopyPath picks a free
 * name and KeepCopy writes the copy.
 */
#include "database/kept_copy.h"

#include <sys/stat.h>

#include <cerrno>

#include "fs/atomic_file.h"
#include "fs/read_file.h"

namespace quillet {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  // Uses lstat, so a name held by a symlink, even a dangling one, counts as taken.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string KeptCopyPath(const std::string& path, const std::string& tag) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot right after the last slash starts a hidden name, not an extension, so "dir/.psw" has
  // none.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  std::string candidate = stem + "." + tag + extension;
  // Numbers run from 2 to 999; when all are taken, the last candidate is returned even though it
  // exists.
  for (int n = 2; Exists(candidate) && n < 1000; ++n)
    candidate = stem + "." + tag + "-" + std::to_string(n) + extension;
  return candidate;
}

int KeepCopy(const std::string& path, const std::string& copy, bool& readFailed) {
  const fs::FileText file = fs::ReadFileText(path);
  readFailed = file.error != 0;
  if (readFailed) return file.error;
  if (!fs::WriteFileAtomically(copy, file.text.data(), file.text.size(), fs::kPrivateFileMode))
    return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace quillet
