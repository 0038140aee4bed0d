/*
 * Checks the source and target of a file job with stat calls and returns the first problem found,
 * and proposes target names by adding or removing the ".enc" suffix. The checks run in a fixed
 * order: empty paths, the source's existence and type, then the target; an empty source is
 * reported only when the paths pass.
 */
#include "tools/crypt_paths.h"

#include <sys/stat.h>

namespace quillet::tools {
namespace {

constexpr char kCipherSuffix[] = ".enc";
constexpr std::size_t kCipherSuffixLength = sizeof kCipherSuffix - 1;

// The folder part of `path` ("." for a bare name, "/" for a name in the root).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "a/b.txt" gives "a", "/b" gives "/", "b" gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

CryptPathProblem CheckCryptPaths(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return CryptPathProblem::kEmptyPath;
  struct stat sourceStat {};
  if (::stat(source.c_str(), &sourceStat) != 0) return CryptPathProblem::kMissingSource;
  if (!S_ISREG(sourceStat.st_mode)) return CryptPathProblem::kSourceNotFile;
  struct stat targetStat {};
  if (::stat(target.c_str(), &targetStat) == 0) {
    if (S_ISDIR(targetStat.st_mode)) return CryptPathProblem::kTargetIsFolder;
    // Device and inode identify the file, and stat follows links, so another path to the source is
    // caught.
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
      return CryptPathProblem::kTargetIsSource;
  } else {
    struct stat folderStat {};
    // A target not yet present needs an existing folder; a trailing slash names a folder rather
    // than a file and is refused.
    if (target.back() == '/' || ::stat(FolderOf(target).c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
      return CryptPathProblem::kMissingFolder;
  }
  if (sourceStat.st_size == 0) return CryptPathProblem::kEmptySource;
  return CryptPathProblem::kNone;
}

std::string ProposedCipherPath(const std::string& plain) { return plain + kCipherSuffix; }

std::string ProposedPlainPath(const std::string& cipher) {
  const std::size_t nameStart = cipher.find_last_of('/') + 1;  // 0 without a slash
  // The suffix must leave at least one name character after the last slash: "dir/x.enc" gives
  // "dir/x", while "dir/.enc" gives "dir/.enc.dec".
  const bool suffixed = cipher.size() > nameStart + kCipherSuffixLength &&
                        cipher.compare(cipher.size() - kCipherSuffixLength, kCipherSuffixLength, kCipherSuffix) == 0;
  return suffixed ? cipher.substr(0, cipher.size() - kCipherSuffixLength) : cipher + ".dec";
}

}  // namespace quillet::tools
