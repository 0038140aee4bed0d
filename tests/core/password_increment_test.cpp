/*
 * Tests ApplyIncrement, which moves each byte of a text along build_constants::kIncrementAlphabet
 * by a signed amount and wraps around the alphabet's 255 entries. The checks cover single steps at
 * both ends of the alphabet, that shifting by d and then by −d restores the text, and that amounts
 * differing by a multiple of 255 give the same result. They also check that a shifted text gains
 * no zero byte and that a zero byte already present passes through unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "build_constants.h"
#include "database/password_increment.h"

namespace quillet {
namespace {

// SecureString is copied into std::string so that EXPECT_EQ can compare and print it.
std::string Plain(const SecureString& s) { return std::string(s.begin(), s.end()); }

TEST(PasswordIncrement, StepsAlongTheAlphabetAndWrapsAround) {
  const auto& alphabet = build_constants::kIncrementAlphabet;
  const std::string first(1, static_cast<char>(alphabet[0]));
  const std::string second(1, static_cast<char>(alphabet[1]));
  // Index 254 is the last of 255 entries. −256 is −1 modulo 255, so shifting the second entry by
  // it gives the first.
  const std::string last(1, static_cast<char>(alphabet[254]));
  EXPECT_EQ(Plain(ApplyIncrement(first, 1)), second);
  EXPECT_EQ(Plain(ApplyIncrement(last, 1)), first);
  EXPECT_EQ(Plain(ApplyIncrement(first, -1)), last);
  EXPECT_EQ(Plain(ApplyIncrement(second, -256)), first);
}

TEST(PasswordIncrement, ShiftsUndoAndMultiplesOf255ChangeNothing) {
  std::string every;
  // Every nonzero byte value appears once.
  for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string texts[] = {"", "password", "\xD6\xD0\xCE\xC4", every};
  const std::int64_t deltas[] = {0,
                                 1,
                                 -1,
                                 5,
                                 254,
                                 255,
                                 -255,
                                 256,
                                 1000,
                                 -99999,
                                 std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()};
  for (const std::string& text : texts) {
    for (std::int64_t d : deltas) {
      const SecureString shifted = ApplyIncrement(text, d);
      ASSERT_EQ(shifted.size(), text.size());
      EXPECT_EQ(shifted.find('\0'), SecureString::npos) << d;
      EXPECT_EQ(Plain(ApplyIncrement(shifted, -d)), text) << d;
      // Adding 255 × 7 = 1785 to the amount changes nothing.
      EXPECT_EQ(Plain(ApplyIncrement(text, d + 255 * 7)), Plain(shifted)) << d;
      // Only 0, 255 and −255 are multiples of 255. INT32_MAX is 255 × 8421504 + 127, so it does
      // shift the text.
      if (d % 255 == 0) {
        EXPECT_EQ(Plain(shifted), text) << d;
      } else if (!text.empty()) {
        EXPECT_NE(Plain(shifted), text) << d;
      }
    }
  }
  // The increment dialog's round trip: from 0 to 5 and back to 0 restores the password.
  const SecureString five = ApplyIncrement(ApplyIncrement("typed", -0), 5);
  EXPECT_EQ(Plain(ApplyIncrement(ApplyIncrement(five, -5), 0)), "typed");
}

TEST(PasswordIncrement, ZeroByteStaysAsItIs) {
  const std::string text("a\0b", 3);
  const SecureString shifted = ApplyIncrement(text, 17);
  ASSERT_EQ(shifted.size(), 3u);
  // The zero byte in the middle stays as it is while the bytes on either side shift.
  EXPECT_EQ(shifted[1], '\0');
}

}  // namespace
}  // namespace quillet
