#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "mapping_flags.h"
#include "secure/process_guard.h"
#include "secure/wipe.h"

namespace quillet {
namespace {

using test::VmFlagsAt;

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
