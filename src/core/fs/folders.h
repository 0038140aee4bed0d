#pragma once
// Folders made on demand, for files that are written where no folder may exist yet.

#include <sys/types.h>

#include <string>

namespace quillet::fs {

// Makes `path` and every missing folder above it with the permission bits `mode`
// (less the umask); folders that exist keep theirs. True when `path` is a folder
// afterwards.
bool CreateFolders(const std::string& path, mode_t mode);

// The folder part of a file path: everything before its last "/"; "/" for a file in
// the root and "." for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace quillet::fs
