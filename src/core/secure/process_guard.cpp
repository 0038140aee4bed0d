#include "secure/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <fstream>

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
  if (::getrlimit(RLIMIT_CORE, &limit) == 0) state.coreFilesAllowed = limit.rlim_cur != 0 || limit.rlim_max != 0;
  return state;
}

std::string GuardFailure() {
  if (CurrentProcessGuardState().dumpable) {
    return "this process could not protect its memory from other programs (it is still dumpable); it will not read "
           "a password";
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) != 0) continue;
    const std::size_t at = line.find_first_not_of(" \t", 10);
    const std::string pid = at == std::string::npos ? std::string() : line.substr(at);
    if (pid.empty()) break;
    if (pid != "0") return "another program (process " + pid + ") is tracing this process; it will not read a password";
    return {};
  }
  return "cannot tell whether another program traces this process (/proc/self/status); it will not read a password";
}

}  // namespace quillet
