#pragma once
// What the kernel says about the mapping that holds an address.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace quillet::test {

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps; empty
// when nothing is mapped there.
inline std::string VmFlagsAt(const void* address) {
  const auto target = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = begin <= target && target < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

}  // namespace quillet::test
