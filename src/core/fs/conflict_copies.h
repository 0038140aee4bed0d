#pragma once
// Copies of a file that a file-sync tool left beside it when two machines changed the
// file while apart. Sync tools name them after the original in one of three ways
// (for "name.psw"):
//   name.sync-conflict-20261217-101500-ABCDEFG.psw    (date, time, device)
//   name (conflicted copy 2026-12-17).psw              (also "X's conflicted copy",
//                                                       and a time after the date)
//   name (1).psw                                       (a number)
// A name without an extension takes the same marks at its end.

#include <string>
#include <vector>

namespace quillet::fs {

// Whether `candidate` is the name of a conflict copy of the file named `original`
// (both names without folders).
bool IsConflictCopyName(const std::string& original, const std::string& candidate);

// The names among `folderNames` that are conflict copies of `original`, sorted.
std::vector<std::string> ConflictCopyNames(const std::string& original, const std::vector<std::string>& folderNames);

// The conflict copies of the file at `path` in its folder, as full paths, sorted:
// plain files only (no folders, no symbolic links). Empty when the folder cannot be
// read.
std::vector<std::string> FindConflictCopies(const std::string& path);

}  // namespace quillet::fs
