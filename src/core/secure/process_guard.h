#pragma once
// Keeps the secrets of a running program away from other processes of the same user
// and out of core files: the process becomes non-dumpable (no ptrace attach, no
// reading of /proc/PID/mem, /proc/PID files owned by root) and its core file size
// limit becomes 0. Both programs call GuardProcess() first thing in main, then
// GuardFailure(): a process that is still dumpable, or already traced (a debugger
// attached before the guard took hold), is refused before it reads any password.
//
// Between the start of the program and GuardProcess() another process of the same
// user could still attach; Yama's ptrace_scope of 1 or more (the default on most
// distributions) closes that gap.

#include <string>

namespace quillet {

struct ProcessGuardState {
  bool dumpable = true;
  bool coreFilesAllowed = true;  // the soft or hard limit of RLIMIT_CORE is above 0
};

// Makes the process non-dumpable and sets RLIMIT_CORE to 0 (soft and hard). Returns
// false when either step failed; the program runs on regardless.
bool GuardProcess() noexcept;

// What the kernel says about the running process now.
ProcessGuardState CurrentProcessGuardState() noexcept;

// Why the guard does not hold now, for a message in the reader's language.
struct GuardCheck {
  enum class Problem { kNone, kDumpable, kTraced, kUnknown };
  Problem problem = Problem::kNone;  // kUnknown: /proc/self/status does not tell
  std::string tracer;                // kTraced: the tracing process's ID
};
GuardCheck CheckGuard();

// The same in English: the process is still dumpable, or another process traces it
// (TracerPid in /proc/self/status is not 0). Empty when it holds.
std::string GuardFailure();

}  // namespace quillet
