#pragma once
// Whole-file reads of exchange files, into memory that is wiped when released.

#include <string>

#include "secure/wipe.h"

namespace quillet::exchange {

// Reads the regular file at `path` whole into `bytes`; false when it cannot be
// opened or read, or is not a regular file.
bool ReadWholeFile(const std::string& path, SecureString& bytes);

}  // namespace quillet::exchange
