#include "secure/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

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

}  // namespace quillet
