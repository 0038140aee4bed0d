#include <gtest/gtest.h>

#include "passwords/password_generator.h"
#include "passwords/password_strength.h"
#include "random/process_random.h"

namespace quillet::passwords {
namespace {

TEST(PasswordStrength, CommonPasswordsAreWeakAndGeneratedOnesStrong) {
  for (const char* weak : {"password", "Password1", "123456789012", "qwertyuiop", "iloveyou2024", "x8#Lq", ""}) {
    const StrengthEstimate estimate = EstimateStrength(weak);
    EXPECT_EQ(estimate.level, StrengthLevel::kWeak) << weak << ": " << estimate.bits;
  }
  // Passwords as the generator makes them by default (from a fixed seed, so that
  // the test is the same every run).
  process_random::Seed(16);
  for (int i = 0; i < 200; ++i) {
    const SecureString generated = MakePassword(kDefaultClasses, kDefaultLength, [] { return process_random::Next(); });
    const StrengthEstimate estimate = EstimateStrength(generated);
    EXPECT_EQ(estimate.level, StrengthLevel::kStrong) << estimate.bits;
  }
}

TEST(PasswordStrength, LongerPasswordsOfTheSameKindRateHigher) {
  const StrengthEstimate shorter = EstimateStrength("Kx9mP2vLq7");
  const StrengthEstimate longer = EstimateStrength("Kx9mP2vLq7Rt5W");
  EXPECT_LT(shorter.bits, longer.bits);
  // Multi-byte text is estimated as typed, without failing.
  EXPECT_GT(EstimateStrength("中文密码测试").bits, 0.0);
}

TEST(PasswordStrength, WordsFollowTheBits) {
  struct Case {
    double bits;
    StrengthLevel level;
  };
  for (const Case& c : {Case{0, StrengthLevel::kWeak}, Case{39.9, StrengthLevel::kWeak}, Case{40, StrengthLevel::kFair},
                        Case{49.9, StrengthLevel::kFair}, Case{50, StrengthLevel::kGood}, Case{54.9, StrengthLevel::kGood},
                        Case{55, StrengthLevel::kStrong}, Case{200, StrengthLevel::kStrong}}) {
    EXPECT_EQ(LevelForBits(c.bits), c.level) << c.bits;
  }
}

}  // namespace
}  // namespace quillet::passwords
