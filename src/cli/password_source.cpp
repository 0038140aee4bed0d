/*
 * Reads a password for the command-line tool, either as one line of standard input or from the
 * controlling terminal with echo off, and checks typed text as key text. Read refuses to take any
 * input while GuardFailure reports a problem. ReadNew calls Read a second time to confirm a
 * terminal entry. Each failure is printed through Fail.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli_context.h"
#include "database/password_database.h"
#include "input_text.h"
#include "secure/process_guard.h"

namespace quillet::cli {
namespace {

// Asks on the controlling terminal with echo off.
std::optional<SecureString> AskTerminal(const std::string& prompt) {
  // Opening /dev/tty rather than standard input lets the prompt work while standard input or
  // output is redirected. A process with no controlling terminal gets nullopt here.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (tty < 0) return std::nullopt;
  termios saved{};
  const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    // With echo off the typed characters stay hidden. ECHONL still echoes the final newline, so
    // later output starts on a fresh line. TCSAFLUSH also drops any input typed before the prompt.
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  const std::string shown = prompt + ": ";
  [[maybe_unused]] const auto written = ::write(tty, shown.data(), shown.size());
  SecureString line;
  const bool ok = ReadLine(tty, line);
  // The saved settings are restored before the result is checked, so a failed read still leaves
  // echo on.
  if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
  ::close(tty);
  if (!ok) return std::nullopt;
  return line;
}

}  // namespace

std::optional<SecureString> PasswordSource::Read(const std::string& prompt) const {
  // A program another one can read or trace takes no password: what is typed would
  // reach that program too.
  if (const std::string failure = GuardFailure(); !failure.empty()) {
    Fail(failure);
    return std::nullopt;
  }
  SecureString line;
  if (fromStdin_) {
    if (!ReadLine(STDIN_FILENO, line)) {
      Fail("standard input ended before the password");
      return std::nullopt;
    }
    return line;
  }
  auto typed = AskTerminal(prompt);
  if (!typed) Fail("no terminal to read the password from (use --password-stdin)");
  return typed;
}

std::optional<SecureString> PasswordSource::ReadNew(const std::string& prompt, const std::string& confirmPrompt) const {
  auto first = Read(prompt);
  // Standard input gives no second line to compare, so a piped password is taken without
  // confirmation.
  if (!first || fromStdin_) return first;
  auto second = Read(confirmPrompt);
  if (!second) return std::nullopt;
  if (*first != *second) {
    Fail("the two passwords differ");
    return std::nullopt;
  }
  return first;
}

std::optional<SecureString> TypedKeyText(const SecureString& typed, bool mayBeEmpty) {
  std::optional<SecureString> key = KeyTextFromUtf8(typed);
  if (!key) {
    Fail("the password is not valid UTF-8");
    return std::nullopt;
  }
  if (const auto problem = CheckKeyText(*key, mayBeEmpty)) {
    switch (*problem) {
      case KeyTextProblem::kEmpty:
        Fail("the password must not be empty");
        break;
      case KeyTextProblem::kTooLong:
        Fail("the password is longer than " + std::to_string(kMaxKeyTextBytes) +
             " bytes (in GB18030; a Chinese character counts two)");
        break;
      case KeyTextProblem::kZeroByte:
        Fail("the password holds a zero byte");
        break;
    }
    return std::nullopt;
  }
  return key;
}

// Builds the suffix for a message about a failed system call: empty for 0, else for example " (No
// such file or directory)" for ENOENT.
std::string SystemReason(int cause) {
  if (cause == 0) return {};
  return std::string(" (") + std::strerror(cause) + ")";
}

int Fail(const std::string& message) {
  std::cerr << "quillet-cli: " << message << '\n';
  return kExitFailure;
}

}  // namespace quillet::cli
