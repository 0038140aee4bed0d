/*
 * Reads files through raw descriptors. OpenPlainFile admits only plain files, ReadFileText reads
 * any path that opens by using ReadRest, and ProcessStatusField looks up one field in the text
 * that ReadFileText returns.
 */
#include "fs/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace quillet::fs {

namespace {

bool RefusedKind(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return false;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return true;
}

}  // namespace

int OpenPlainFile(const std::string& path) {
  struct stat st {};
  // Checking the kind before opening keeps a pipe or device from being opened at all.
  if (::stat(path.c_str(), &st) != 0 || RefusedKind(st)) return -1;
  // Without blocking, for what was put in the file's place since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // This second check, on the open descriptor, catches a different object put at the path after
  // the stat.
  if (::fstat(fd, &st) != 0 || RefusedKind(st)) {
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FileText ReadFileText(const std::string& path) {
  FileText file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  file.error = ReadRest(fd, file.text);
  if (file.error != 0) file.text.clear();
  ::close(fd);
  return file;
}

std::string ProcessStatusField(std::string_view name) {
  const FileText status = ReadFileText("/proc/self/status");
  const std::string_view text = status.text;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The colon must follow the name directly, so "Vm" does not match "VmPeak:"; for the line
    // "Threads:\t4" the result is "4".
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
    const std::size_t at = line.find_first_not_of(" \t", name.size() + 1);
    return at == std::string_view::npos ? std::string() : std::string(line.substr(at));
  }
  return {};
}

}  // namespace quillet::fs
