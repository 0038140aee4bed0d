/*
 * Turns off dumping and core files for the process, then checks that this still holds. CheckGuard
 * looks at dumpability first and only then at the TracerPid field, so a dumpable process is
 * reported as such even while traced. GuardFailure turns that answer into an English refusal, and
 * a status that cannot be read counts as a refusal too.
 */
#include "secure/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include "fs/read_file.h"

namespace quillet {

bool GuardProcess() noexcept {
  const bool nonDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const rlimit none{0, 0};
  const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
  return nonDumpable && noCore;
}

ProcessGuardState CurrentProcessGuardState() noexcept {
  ProcessGuardState state;
  state.dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
  rlimit limit{};
  // Core files count as allowed when either the soft or the hard limit is above 0; if getrlimit
  // fails, the default of true stays.
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) state.coreFilesAllowed = limit.rlim_cur != 0 || limit.rlim_max != 0;
  return state;
}

GuardCheck CheckGuard() {
  using Problem = GuardCheck::Problem;
  if (CurrentProcessGuardState().dumpable) return {Problem::kDumpable, {}};
  const std::string pid = fs::ProcessStatusField("TracerPid");
  // An empty field is reported as unknown rather than as untraced.
  if (pid.empty()) return {Problem::kUnknown, {}};
  if (pid != "0") return {Problem::kTraced, pid};
  return {};
}

std::string GuardFailure() {
  const GuardCheck check = CheckGuard();
  switch (check.problem) {
    case GuardCheck::Problem::kNone:
      return {};
    case GuardCheck::Problem::kDumpable:
      return "this process could not protect its memory from other programs (it is still dumpable); it will not "
             "read a password";
    case GuardCheck::Problem::kTraced:
      return "another program (process " + check.tracer + ") is tracing this process; it will not read a password";
    case GuardCheck::Problem::kUnknown:
      break;
  }
  return "cannot tell whether another program traces this process (/proc/self/status); it will not read a password";
}

}  // namespace quillet
