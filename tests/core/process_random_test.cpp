/*
 * Checks that the process-wide generator, once seeded, gives a fixed sequence of values and
 * repeats any sequence exactly for an equal seed. Every draw stays between 0 and kMax.
 */
#include <gtest/gtest.h>

#include "random/process_random.h"

namespace quillet {
namespace {

TEST(ProcessRandom, FollowsTheLinearCongruentialSequence) {
  process_random::Seed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(process_random::Next(), value);

  // Same seed, same sequence; values stay within 0 ... 32767.
  process_random::Seed(0xDEADBEEF);
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) first.push_back(process_random::Next());
  process_random::Seed(0xDEADBEEF);
  for (int value : first) {
    EXPECT_EQ(process_random::Next(), value);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, process_random::kMax);
  }
}

}  // namespace
}  // namespace quillet
