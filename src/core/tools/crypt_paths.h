#pragma once
// The two paths of a file job as the tool's window takes them: what is wrong with
// them before any work starts, and the target names it proposes for a source.

#include <string>

namespace quillet::tools {

// What keeps a job from running, found before the password is asked for.
enum class CryptPathProblem {
  kNone,
  kEmptyPath,       // a path is empty
  kMissingSource,   // the source does not exist
  kSourceNotFile,   // the source is a folder or another non-regular file
  kEmptySource,     // the source holds no bytes
  kMissingFolder,   // the target's folder does not exist
  kTargetIsFolder,  // the target is a folder
  kTargetIsSource,  // the target is the source itself (the same file, also through a link)
};

CryptPathProblem CheckCryptPaths(const std::string& source, const std::string& target);

// The cipher file proposed for `plain`: its path with ".enc" added.
std::string ProposedCipherPath(const std::string& plain);
// The plain file proposed for `cipher`: its path without ".enc", or with ".dec" added
// when it does not end so (or would be left with an empty name).
std::string ProposedPlainPath(const std::string& cipher);

}  // namespace quillet::tools
