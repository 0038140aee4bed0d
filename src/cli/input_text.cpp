#include "input_text.h"

#include <unistd.h>

#include <cerrno>

#include "cli_context.h"
#include "text/code_page.h"

namespace quillet::cli {
namespace {

// Reads standard input to its end; false on a read error.
bool ReadToEnd(SecureString& out) {
  char chunk[4096];
  bool ok = true;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  SecureWipe(chunk, sizeof chunk);
  return ok;
}

void DropLineBreak(SecureString& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

std::optional<SecureString> ToCodePage(const SecureString& utf8, const std::string& what) {
  auto ansi = text::Utf8ToAnsiSecret(utf8);
  if (!ansi) Fail("the " + what + " is not valid UTF-8");
  return ansi;
}

}  // namespace

std::optional<SecureString> ReadInputLine(const std::string& what) {
  SecureString rest;
  if (!ReadToEnd(rest)) {
    Fail("standard input could not be read for the " + what);
    return std::nullopt;
  }
  const std::size_t end = rest.find('\n');
  if (end != SecureString::npos) rest.resize(end);
  DropLineBreak(rest);
  if (rest.empty()) {
    Fail("no " + what + " on standard input");
    return std::nullopt;
  }
  return ToCodePage(rest, what);
}

std::optional<SecureString> ReadRestOfInput(const std::string& what) {
  SecureString rest;
  if (!ReadToEnd(rest)) {
    Fail("standard input could not be read for the " + what);
    return std::nullopt;
  }
  DropLineBreak(rest);
  return ToCodePage(rest, what);
}

}  // namespace quillet::cli
