/*
 * Makes chains of folders one level at a time and splits a path into its folder part.
 */
#include "fs/folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace quillet::fs {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CreateFolders(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  // Every prefix that ends before a "/", then the whole path.
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = path.substr(0, at);
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
      return false;
    }
    if (at == std::string::npos) break;
  }
  return IsFolder(path);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace quillet::fs
