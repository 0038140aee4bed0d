#include "process/large_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace quillet::process {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePageTunable = "glibc.malloc.hugetlb=1";
// Set for the second start: the caller's GLIBC_TUNABLES after a '=' (so that an empty
// value and no value stay apart), or empty when it had none.
constexpr const char* kCallerTunables = "QUILLET_CALLER_GLIBC_TUNABLES";

bool HugePagesOnRequest() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(mode, line) && line.find("[never]") == std::string::npos;
}

void RestoreCallerTunables(const char* saved) {
  if (saved[0] == '=') {
    ::setenv(kTunables, saved + 1, 1);
  } else {
    ::unsetenv(kTunables);
  }
  ::unsetenv(kCallerTunables);
}

}  // namespace

bool UseLargePagesForHeap(char** argv) noexcept {
  try {
    if (const char* saved = std::getenv(kCallerTunables)) {
      const std::string copy = saved;
      RestoreCallerTunables(copy.c_str());
      return true;
    }
    const char* current = std::getenv(kTunables);
    if (current != nullptr && std::strstr(current, "glibc.malloc.hugetlb") != nullptr) return false;
    if (argv == nullptr || argv[0] == nullptr || !HugePagesOnRequest()) return false;

    const std::string saved = current != nullptr ? std::string("=") + current : std::string();
    const std::string tunables =
        current != nullptr && *current != '\0' ? std::string(current) + ":" + kHugePageTunable : kHugePageTunable;
    if (::setenv(kCallerTunables, saved.c_str(), 1) != 0 || ::setenv(kTunables, tunables.c_str(), 1) != 0) {
      RestoreCallerTunables(saved.c_str());
      return false;
    }
    // By the program's own path, not /proc/self/exe: the process's name (what ps and
    // pgrep show) is taken from the path it was started by.
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n > 0) {
      self.resize(static_cast<std::size_t>(n));
      ::execv(self.c_str(), argv);
    }
    RestoreCallerTunables(saved.c_str());  // not restarted: go on as we are
  } catch (...) {
  }
  return false;
}

}  // namespace quillet::process
