#pragma once
// Texts that are secrets themselves, read from standard input rather than taken as
// arguments, which every user of the machine sees in `ps`: a search text (it may be a
// password) and a remark. They follow the passwords that the command reads.

#include <optional>
#include <string>

#include "secure/wipe.h"

namespace quillet::cli {

// The first line of what is left on standard input, in the code page, without its line
// break. nullopt after a message naming `what` when nothing is left, the line is empty or
// it is not valid UTF-8.
std::optional<SecureString> ReadInputLine(const std::string& what);

// Everything left on standard input, in the code page, without one final line break;
// it may be empty and hold line breaks. nullopt after a message naming `what` when it
// cannot be read or is not valid UTF-8.
std::optional<SecureString> ReadRestOfInput(const std::string& what);

}  // namespace quillet::cli
