#pragma once
// Record texts are code-page bytes (GB18030); widgets hold Unicode. The windows
// convert at their edges with these.

#include <QString>

#include <string_view>

#include "secure/wipe.h"

namespace quillet {

// Code-page bytes for display: a byte that starts no valid character shows as U+FFFD.
QString FromAnsi(std::string_view bytes);

// Widget text as code-page bytes for the records; no unwiped copy is left behind.
// Every character has a code-page form; a lone surrogate becomes U+FFFD on the way.
SecureString ToAnsi(const QString& text);

}  // namespace quillet
