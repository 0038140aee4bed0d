#pragma once
// Record texts are code-page bytes (GB18030); widgets hold Unicode. The windows
// convert at their edges with these.

#include <QString>

#include <string_view>

namespace quillet {

// Code-page bytes for display: a byte that starts no valid character shows as U+FFFD.
QString FromAnsi(std::string_view bytes);

}  // namespace quillet
