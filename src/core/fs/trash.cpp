#include "fs/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "fs/folders.h"

namespace quillet::fs {
namespace {

constexpr mode_t kTrashFolderMode = 0700;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? std::string(value) : fallback;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder of ours: made when missing, else a real folder (no link) of this user.
bool OwnFolder(const std::string& path) {
  if (mkdir(path.c_str(), kTrashFolderMode) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
    errno = S_ISDIR(st.st_mode) ? EPERM : ENOTDIR;
    return false;
  }
  return true;
}

// The device of `path`, or of the nearest folder above it that exists.
dev_t DeviceOfNearest(std::string path) {
  struct stat st {};
  while (stat(path.c_str(), &st) != 0 && path != "/" && path != ".") path = FolderOf(path);
  return st.st_dev;
}

// The top of the mount that holds `folder` (a resolved path).
std::string MountTop(std::string folder) {
  struct stat here {};
  if (stat(folder.c_str(), &here) != 0) return folder;
  while (folder != "/") {
    const std::string parent = FolderOf(folder);
    struct stat above {};
    if (stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
    folder = parent;
  }
  return folder;
}

// The trash of the mount at `top`, made when missing: $top/.Trash/$uid when $top/.Trash
// is a sticky folder and no link, else $top/.Trash-$uid.
std::optional<std::string> TopTrash(const std::string& top, TrashResult& result) {
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(getuid());
  struct stat shared {};
  if (lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
    result.trash = base + "/.Trash/" + uid;
    if (OwnFolder(result.trash)) return result.trash;
  }
  result.trash = base + "/.Trash-" + uid;
  if (OwnFolder(result.trash)) return result.trash;
  return std::nullopt;
}

// "name.psw", then "name.2.psw", "name.3.psw", ...
std::string NumberedName(const std::string& name, int number) {
  if (number == 1) return name;
  const std::size_t dot = name.rfind('.');
  std::string mark(1, '.');
  mark += std::to_string(number);
  if (dot == std::string::npos || dot == 0) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Renames `from` to `to` unless `to` exists (EEXIST). A file system without the
// kernel's no-replace rename gets a look before the rename.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

TrashResult Failed(TrashResult result) {
  result.cause = errno != 0 ? errno : EIO;
  result.trashedFile.clear();
  result.infoFile.clear();
  return result;
}

}  // namespace

std::string HomeTrashFolder() {
  const std::string home = EnvOr("HOME", "/");
  return EnvOr("XDG_DATA_HOME", (home == "/" ? std::string() : home) + "/.local/share") + "/Trash";
}

std::string PercentEncodePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "/-_.!~*'()";
  std::string encoded;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

TrashResult MoveToTrash(const std::string& path, const std::string& homeTrash) {
  TrashResult result;
  result.trash = homeTrash;
  errno = 0;
  struct stat file {};
  if (lstat(path.c_str(), &file) != 0) return Failed(result);
  // The original path as the trash keeps it: absolute, its folder's links resolved.
  char resolved[PATH_MAX];
  if (realpath(FolderOf(path).c_str(), resolved) == nullptr) return Failed(result);
  const std::string folder = resolved;
  const std::string name = BaseName(path);
  const std::string original = (folder == "/" ? "" : folder) + "/" + name;

  // The home trash serves the files of its own device; the others go to their mount's.
  std::string trash = homeTrash;
  std::string shownPath = original;
  const bool homeMade = CreateFolders(homeTrash, kTrashFolderMode);
  const int homeCause = errno;
  if (DeviceOfNearest(homeTrash) != file.st_dev) {
    const std::string top = MountTop(folder);
    const std::optional<std::string> topTrash = TopTrash(top, result);
    if (!topTrash) return Failed(result);
    trash = *topTrash;
    // A mount's trash keeps paths relative to the mount's top.
    if (top != "/") shownPath = original.substr(top.size() + 1);
  } else if (!homeMade) {
    // A file of the home's device goes to the home trash or nowhere.
    errno = homeCause;
    return Failed(result);
  }
  result.trash = trash;
  if (!OwnFolder(trash + "/files") || !OwnFolder(trash + "/info")) return Failed(result);

  const std::string info =
      "[Trash Info]\nPath=" + PercentEncodePath(shownPath) + "\nDeletionDate=" + DeletionDate() + "\n";
  for (int number = 1; number < 10000; ++number) {
    const std::string trashedName = NumberedName(name, number);
    result.infoFile = trash + "/info/" + trashedName + ".trashinfo";
    result.trashedFile = trash + "/files/" + trashedName;
    // The info comes first, made only if no other holds the name.
    const int fd = open(result.infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Failed(result);
    }
    const bool written = WriteAll(fd, info) && fsync(fd) == 0;
    const int writeCause = errno;
    if (close(fd) != 0 || !written) {
      unlink(result.infoFile.c_str());
      errno = written ? errno : writeCause;
      return Failed(result);
    }
    if (RenameNoReplace(path, result.trashedFile)) {
      result.moved = true;
      return result;
    }
    const int cause = errno;
    unlink(result.infoFile.c_str());
    errno = cause;
    // A file of that name without its info (left by another program): the next name.
    if (cause == EEXIST) continue;
    return Failed(result);
  }
  errno = EEXIST;
  return Failed(result);
}

}  // namespace quillet::fs
