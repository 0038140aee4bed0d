// Prints whether the program was restarted for the heap and what its environment says
// afterwards: "<restarted 0/1>;<GLIBC_TUNABLES>;<restart marker>", "-" for unset.

#include <cstdio>
#include <cstdlib>

#include "process/large_pages.h"

namespace {

const char* Now(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "-";
}

}  // namespace

int main(int, char** argv) {
  const bool restarted = quillet::process::UseLargePagesForHeap(argv);
  std::printf("%d;%s;%s\n", restarted ? 1 : 0, Now("GLIBC_TUNABLES"), Now("QUILLET_CALLER_GLIBC_TUNABLES"));
  return 0;
}
