#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>
#include <vector>

#include "random/system_random.h"

namespace quillet {
namespace {

TEST(SystemRandom, DrawsCoverTheirWholeRange) {
  std::array<int, 256> bytes{};
  for (int i = 0; i < 256 * 64; ++i) ++bytes[system_random::NextByte()];
  // Each byte value is expected 64 times; one that never comes, or comes four times
  // as often, means a broken source (the chance of either by luck is below 1e-20).
  for (int count : bytes) {
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 256);
  }

  int low = 0, high = 0;
  for (int i = 0; i < 4096; ++i) {
    const int value = system_random::Next();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, system_random::kMax);
    (value <= system_random::kMax / 2 ? low : high) += 1;
  }
  EXPECT_GT(low, 1500);
  EXPECT_GT(high, 1500);
}

// Two threads, like two programs, never see the same sequence.
TEST(SystemRandom, EveryThreadDrawsItsOwnSequence) {
  const auto draw = [](std::vector<int>& out) {
    for (int i = 0; i < 16; ++i) out.push_back(system_random::Next());
  };
  std::vector<int> first, second;
  std::thread a(draw, std::ref(first)), b(draw, std::ref(second));
  a.join();
  b.join();
  EXPECT_NE(first, second);
}

TEST(SystemRandom, ATestSourceStandsInWhileItLives) {
  {
    int next = 0x12345;
    const system_random::ScopedSourceForTesting fixed([&next] { return next++; });
    EXPECT_EQ(system_random::Next(), 0x2345);  // the low 15 bits
    EXPECT_EQ(system_random::NextByte(), 0x46);
    {
      const system_random::ScopedSourceForTesting inner([] { return 7; });
      EXPECT_EQ(system_random::Next(), 7);
    }
    EXPECT_EQ(system_random::Next(), 0x2347);
  }
  std::set<int> values;
  for (int i = 0; i < 8; ++i) values.insert(system_random::Next());
  EXPECT_GT(values.size(), 1u) << "the system's draws are back";
}

}  // namespace
}  // namespace quillet
