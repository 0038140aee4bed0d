#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "secure/process_guard.h"
#include "secure/wipe.h"

namespace quillet {
namespace {

TEST(ProcessGuard, LeavesTheProcessNonDumpableWithoutCoreFiles) {
  // Start from what a shell with core files enabled hands over.
  rlimit generous{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &generous), 0);
  generous.rlim_cur = generous.rlim_max;
  setrlimit(RLIMIT_CORE, &generous);

  EXPECT_TRUE(GuardProcess());

  const ProcessGuardState state = CurrentProcessGuardState();
  EXPECT_FALSE(state.dumpable);
  EXPECT_FALSE(state.coreFilesAllowed);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, 0u);
  EXPECT_EQ(limit.rlim_max, 0u);
}

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
std::string VmFlagsAt(const void* address) {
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

TEST(ProcessGuard, LargeSecretBuffersAreLeftOutOfCoreFiles) {
  for (std::size_t size : {kUndumpedBlockSize, std::size_t{2} << 20}) {
    SCOPED_TRACE(size);
    SecureBytes image(size, 0x5a);
    EXPECT_NE(VmFlagsAt(image.data()).find(" dd"), std::string::npos) << VmFlagsAt(image.data());
    EXPECT_EQ(image[size - 1], 0x5a);

    // A text that grows past the mark moves into such a block too.
    SecureString text("remark");
    text.resize(size, 'r');
    EXPECT_NE(VmFlagsAt(text.data()).find(" dd"), std::string::npos);
    EXPECT_EQ(text.substr(0, 6), "remark");
  }
}

}  // namespace
}  // namespace quillet
