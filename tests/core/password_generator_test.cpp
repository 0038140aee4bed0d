#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <climits>
#include <random>
#include <set>
#include <string>

#include "passwords/password_generator.h"
#include "random/system_random.h"

namespace quillet::passwords {
namespace {

// A source that yields 0, 1, 2, ... 255 and starts again, each value with high bits
// set as 15-bit draws may have them.
RandomSource EveryByteInTurn() {
  auto next = std::make_shared<int>(0);
  return [next] { return 0x7F00 | ((*next)++ & 0xFF); };
}

std::string Str(const SecureString& s) { return std::string(s.begin(), s.end()); }

constexpr const char* kDigits = "0123456789";
constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kOther = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

TEST(PasswordGenerator, EachClassAllowsExactlyItsCharacters) {
  struct Case {
    CharacterClasses classes;
    std::string allowed;
  };
  const Case cases[] = {
      {{true, false, false, false}, kDigits},
      {{false, true, false, false}, kLower},
      {{false, false, true, false}, kUpper},
      {{false, false, false, true}, kOther},
      {{true, true, true, false}, std::string(kDigits) + kLower + kUpper},
      {{true, true, true, true}, std::string(kDigits) + kLower + kUpper + kOther},
      {{false, false, false, false}, ""},
  };
  for (const Case& c : cases) {
    std::string seen;
    for (int code = -128; code < 128; ++code) {
      if (IsAllowed(code, c.classes)) seen.push_back(static_cast<char>(code));
    }
    std::string expected = c.allowed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << c.allowed;
  }
  EXPECT_EQ(std::string(kOther).size(), 32u);
}

TEST(PasswordGenerator, DrawsAgainUntilACharacterOfATickedClassComes) {
  // Going through every byte value in turn, the characters kept are exactly the
  // allowed ones in code order: codes up to 32, 127 and 128 ... 255 (negative as
  // signed characters) are drawn again, and only the low 8 bits of a draw count.
  struct Case {
    CharacterClasses classes;
    int length;
    std::string expected;
  };
  const Case cases[] = {
      {{false, false, false, true}, 32, kOther},
      {{true, false, false, false}, 12, "012345678901"},
      {{false, true, true, false}, 30, std::string(kUpper) + "abcd"},
      {{true, true, true, true}, 1, "!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(MakePassword(c.classes, c.length, EveryByteInTurn())), c.expected);
  }
}

// Over many passwords from the system's generator: each has its length and only
// characters of the ticked classes, every class shows up, and no two are alike.
TEST(PasswordGenerator, SystemDrawsKeepToTheClassesAndLength) {
  const RandomSource draw = [] { return system_random::Next(); };
  struct Case {
    CharacterClasses classes;
    std::string allowed;
  };
  const Case cases[] = {
      {{false, false, false, true}, kOther},
      {{true, false, false, false}, kDigits},
      {kDefaultClasses, std::string(kDigits) + kLower + kUpper},
      {{true, true, true, true}, std::string(kDigits) + kLower + kUpper + kOther},
  };
  for (const Case& c : cases) {
    std::set<std::string> passwords;
    std::set<char> seen;
    for (int i = 0; i < 400; ++i) {
      const int length = i % kMaxLength + 1;
      const std::string password = Str(MakePassword(c.classes, length, draw));
      ASSERT_EQ(static_cast<int>(password.size()), length);
      for (char ch : password) ASSERT_NE(c.allowed.find(ch), std::string::npos) << c.allowed << ": " << ch;
      seen.insert(password.begin(), password.end());
      if (length >= 12) EXPECT_TRUE(passwords.insert(password).second) << password;
    }
    EXPECT_EQ(seen.size(), c.allowed.size()) << "every allowed character comes: " << c.allowed;
  }
}

// "At least one of each": over many draws every password holds each ticked class, and
// each class is as likely at every position (a chi-squared test per class over the
// positions; a fixed seed keeps the run the same). Filling the missing classes in at
// the front would put a digit first in most four-character passwords.
TEST(PasswordGenerator, EachClassIsHeldWithoutFavouringAnyPosition) {
  struct Case {
    CharacterClasses classes;
    int length;
  };
  const Case cases[] = {
      {{true, true, true, true}, 4},    // the rarest to come by chance: about one draw in 15
      {{true, false, false, true}, 2},  // digits and other marks
      {kDefaultClasses, 3},
      {{true, true, true, true}, 12},
  };
  std::mt19937 engine(20261216);
  const RandomSource draw = [&engine] { return static_cast<int>(engine() & 0x7FFF); };
  constexpr int kDraws = 20000;
  for (const Case& c : cases) {
    // counts[class][position]
    std::array<std::array<int, kMaxLength>, 4> counts{};
    std::set<std::string> distinct;
    for (int i = 0; i < kDraws; ++i) {
      const std::string password = Str(MakePassword(c.classes, c.length, draw, true));
      ASSERT_EQ(static_cast<int>(password.size()), c.length);
      std::array<bool, 4> seen{};
      for (int pos = 0; pos < c.length; ++pos) {
        const char ch = password[static_cast<std::size_t>(pos)];
        const int cls = std::isdigit(static_cast<unsigned char>(ch))   ? 0
                        : std::islower(static_cast<unsigned char>(ch)) ? 1
                        : std::isupper(static_cast<unsigned char>(ch)) ? 2
                                                                       : 3;
        ASSERT_TRUE(IsAllowed(ch, c.classes)) << password;
        seen[static_cast<std::size_t>(cls)] = true;
        ++counts[static_cast<std::size_t>(cls)][static_cast<std::size_t>(pos)];
      }
      const std::array<bool, 4> ticked = {c.classes.digits, c.classes.lowercase, c.classes.uppercase, c.classes.other};
      ASSERT_EQ(seen, ticked) << password;
      distinct.insert(password);
    }
    if (c.length >= 12) EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kDraws));
    for (std::size_t cls = 0; cls < 4; ++cls) {
      double total = 0;
      for (int pos = 0; pos < c.length; ++pos) total += counts[cls][static_cast<std::size_t>(pos)];
      if (total == 0) continue;
      const double expected = total / c.length;
      double chiSquared = 0;
      for (int pos = 0; pos < c.length; ++pos) {
        const double d = counts[cls][static_cast<std::size_t>(pos)] - expected;
        chiSquared += d * d / expected;
      }
      // Far beyond the 1e-6 tail for up to 11 degrees of freedom (about 50).
      EXPECT_LT(chiSquared, 60.0) << "class " << cls << ", length " << c.length;
    }
  }
  // Shorter than the number of ticked classes: cannot hold them all, drawn as usual.
  EXPECT_EQ(Str(MakePassword({true, true, true, true}, 1, EveryByteInTurn(), true)), "!");
  EXPECT_EQ(CountTicked({true, false, true, false}), 2);
}

TEST(PasswordGenerator, RefusesWhatCouldNeverEnd) {
  EXPECT_THROW(MakePassword({}, 8, EveryByteInTurn()), std::invalid_argument);
  EXPECT_THROW(MakePassword(kDefaultClasses, 0, EveryByteInTurn()), std::invalid_argument);
  EXPECT_THROW(MakePassword(kDefaultClasses, 33, EveryByteInTurn()), std::invalid_argument);
}

TEST(PasswordGenerator, LengthClampsAndStepsWithTheArrowsInvertedSense) {
  for (auto [in, out] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {16, 16}, {32, 32}, {33, 32}, {99, 32}, {INT_MIN, 1}}) {
    EXPECT_EQ(ClampLength(in), out) << in;
  }
  struct Step {
    int length, change, expected;
  };
  // The up arrow reports -1 and lengthens; the down arrow reports +1 and shortens.
  const Step steps[] = {{16, -1, 17}, {16, +1, 15}, {32, -1, 32}, {1, +1, 1},        {1, -1, 2},
                        {32, +1, 31}, {0, -1, 1},   {99, +1, 32}, {INT_MAX, -1, 32}, {INT_MIN, +1, 1}};
  for (const Step& s : steps) EXPECT_EQ(StepLength(s.length, s.change), s.expected) << s.length << " " << s.change;
}

}  // namespace
}  // namespace quillet::passwords
