#pragma once
// Record texts written in a test as UTF-8 literals.

#include <string>

#include "secure/wipe.h"
#include "text/code_page.h"

namespace quillet::testing {

// A record text in the code page, as the lists hold it.
inline SecureString Ansi(const char* utf8) {
  const std::string bytes = *text::Utf8ToAnsi(utf8);
  return SecureString(bytes.begin(), bytes.end());
}

}  // namespace quillet::testing
