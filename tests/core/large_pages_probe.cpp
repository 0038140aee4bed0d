// Prints whether the program was restarted for the heap, what its environment says
// afterwards and its process name: "<restarted 0/1>;<GLIBC_TUNABLES>;<restart marker>;
// <name>", "-" for unset.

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
  char name[64] = {};
  if (std::FILE* comm = std::fopen("/proc/self/comm", "r")) {
    if (std::fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
    std::fclose(comm);
  }
  for (char* c = name; *c != '\0'; ++c) {
    if (*c == '\n') *c = '\0';
  }
  std::printf("%d;%s;%s;%s\n", restarted ? 1 : 0, Now("GLIBC_TUNABLES"), Now("QUILLET_CALLER_GLIBC_TUNABLES"), name);
  return 0;
}
