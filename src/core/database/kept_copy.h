#pragma once
// The copy of a database file that a move across formats keeps beside it: the file as
// it was, byte for byte, under a name that says which format it holds.

#include <string>

namespace quillet {

// "b.format1.psw" beside "b.psw" (tag "format1"), or the first "b.format1-N.psw"
// that does not exist.
std::string KeptCopyPath(const std::string& path, const std::string& tag);

// Copies the file at `path` byte for byte to `copy` (a new file, the owner's alone,
// written whole or not at all). 0, or the errno of the read or write that failed;
// `readFailed` tells which.
int KeepCopy(const std::string& path, const std::string& copy, bool& readFailed);

}  // namespace quillet
