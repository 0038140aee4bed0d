/*
 * Reads secret texts from standard input into SecureString buffers, checks that they are UTF-8 and
 * converts them to the code page through text::Utf8ToAnsiSecret, failing with a message that names
 * the text. ReadLine takes one byte per read call, so the lines after it stay unread for the next
 * reader. ReadInputLine and ReadRestOfInput instead drain all of standard input through ReadToEnd.
 * ReadSecretLine turns terminal echo off while it reads and puts the saved settings back
 * afterwards.
 */
#include "input_text.h"

#include <termios.h>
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
    // A read interrupted by a signal is retried; any other error ends the loop with ok false, and
    // the bytes already appended stay in out.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  // The stack chunk held secret bytes, so it is wiped before returning.
  SecureWipe(chunk, sizeof chunk);
  return ok;
}

void DropLineBreak(SecureString& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // The "\n" is dropped first and then the "\r", so "abc\r\n" becomes "abc"; a lone final "\r" is
  // dropped as well.
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

std::optional<SecureString> ToCodePage(const SecureString& utf8, const std::string& what) {
  auto ansi = text::Utf8ToAnsiSecret(utf8);
  if (!ansi) Fail("the " + what + " is not valid UTF-8");
  return ansi;
}

}  // namespace

bool ReadLine(int fd, SecureString& line) {
  line.clear();
  bool any = false;
  char c = 0;
  while (true) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  SecureWipe(&c, 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

std::optional<SecureString> ReadSecretLine(const std::string& what, const std::string& prompt) {
  termios saved{};
  const bool isTerminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // ECHONL still echoes the newline, so later output starts on a fresh line even though the
    // typed characters are hidden.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    const std::string shown = prompt + ": ";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, shown.data(), shown.size());
  }
  SecureString line;
  const bool any = ReadLine(STDIN_FILENO, line);
  if (isTerminal) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  if (!any || line.empty()) {
    Fail("no " + what + " on standard input; nothing was changed");
    return std::nullopt;
  }
  return ToCodePage(line, what);
}

std::optional<SecureString> ReadInputLine(const std::string& what) {
  SecureString rest;
  if (!ReadToEnd(rest)) {
    Fail("standard input could not be read for the " + what);
    return std::nullopt;
  }
  // Only the first line is kept: for "a\nb" the text is "a", although ReadToEnd has already
  // consumed the rest.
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
