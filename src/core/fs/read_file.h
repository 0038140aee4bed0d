#pragma once
// Whole-file reads with the system's own calls: the standard library's file streams
// bring its locale machinery into memory, about half a megabyte of code that a start
// of the program otherwise never touches.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "secure/wipe.h"

namespace quillet::fs {

// Appends what is left to read of `fd` to `text` (a std::string or a SecureString);
// 0, or the errno of the read that failed. The buffer it reads through is wiped.
template <class Text>
int ReadRest(int fd, Text& text) {
  char buffer[16384];
  int error = 0;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  SecureWipe(buffer, sizeof buffer);
  return error;
}

// Opens `path` for reading when it is a plain file; -1 with errno EISDIR for a
// folder and EINVAL for anything else (a pipe, a device, a socket), which is refused
// before it is opened, so that a pipe with no writer cannot block the open. A
// descriptor that must be closed; it is closed on exec.
int OpenPlainFile(const std::string& path);

// The file at `path` whole (small text files: settings, /proc entries), or the errno
// of the failure to open or read it (0 when read; the text is empty after a failure).
struct FileText {
  std::string text;
  int error = 0;
};
FileText ReadFileText(const std::string& path);

// The value of the line "`name`:" of /proc/self/status, blanks before it left out;
// empty when there is no such line or the file cannot be read.
std::string ProcessStatusField(std::string_view name);

}  // namespace quillet::fs
