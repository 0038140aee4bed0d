#pragma once
// Texts that are secrets themselves, read from standard input rather than taken as
// arguments, which every user of the machine sees in `ps`: a search text (it may be a
// password) and a remark. They follow the passwords that the command reads.

#include <optional>
#include <string>

#include "secure/wipe.h"

namespace quillet::cli {

// Reads one line from a descriptor, byte by byte so that nothing after the line is
// consumed; the line break is dropped. False at the end of input before any byte.
bool ReadLine(int fd, SecureString& line);

// One line of standard input that holds a secret (a one-time code's secret, a protected
// field's value), in the code page, without consuming what follows it: with standard
// input a terminal, asked for with `prompt` and echo off. nullopt after a message
// naming `what` when nothing is left, the line is empty or it is not valid UTF-8.
std::optional<SecureString> ReadSecretLine(const std::string& what, const std::string& prompt);

// The first line of what is left on standard input, in the code page, without its line
// break. nullopt after a message naming `what` when nothing is left, the line is empty or
// it is not valid UTF-8.
std::optional<SecureString> ReadInputLine(const std::string& what);

// Everything left on standard input, in the code page, without one final line break;
// it may be empty and hold line breaks. nullopt after a message naming `what` when it
// cannot be read or is not valid UTF-8.
std::optional<SecureString> ReadRestOfInput(const std::string& what);

}  // namespace quillet::cli
