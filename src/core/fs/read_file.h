#pragma once
// Whole-file reads of small text files (settings, /proc entries) with the system's own
// calls: the standard library's file streams bring its locale machinery into memory,
// about half a megabyte of code that a start of the program otherwise never touches.

#include <string>

namespace quillet::fs {

// The file at `path` whole, or the errno of the failure to open or read it (0 when
// read).
struct FileText {
  std::string text;
  int error = 0;
};
FileText ReadFileText(const std::string& path);

}  // namespace quillet::fs
