#pragma once
// What a failed write left of its file, in words: the text front ends show after a
// write that WriteReport describes.

#include <string>

#include "fs/atomic_file.h"

namespace quillet::fs {

// "cannot write PATH (reason); the file on disk is unchanged", "cannot create PATH
// (reason); no file was made", "cannot create a file in FOLDER (reason); choose
// another folder (...)", or, after an in-place write that failed part way, that the
// file may be damaged and where the last good copy is.
std::string DescribeWriteFailure(const std::string& path, const WriteReport& report);

}  // namespace quillet::fs
