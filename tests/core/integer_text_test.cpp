/*
 * Checks two readers of an int: LeadingInteger takes a leading number as a C conversion would and
 * clamps out-of-range values, while WholeInteger accepts only a complete decimal in range with
 * nothing but whitespace around it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "text/integer_text.h"

namespace quillet::text {
namespace {

TEST(IntegerText, LeadingIntegerReadsAsACConversionDoes) {
  struct Case {
    const char* text;
    int value;
  };
  // 99999999999 is past INT_MAX and clamps to it. Text with no digits, including a lone "-", gives
  // 0.
  for (const Case& c :
       {Case{"16", 16}, Case{"  7", 7}, Case{"-3", -3}, Case{"+4", 4}, Case{"12ab", 12}, Case{"", 0}, Case{"abc", 0},
        Case{"-", 0}, Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}, Case{"2147483647", INT_MAX}}) {
    EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;
  }
}

TEST(IntegerText, WholeIntegerRefusesAnythingElse) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // 2147483648, one past INT_MAX, is refused rather than clamped, and "0x10" fails because only
  // decimal is read.
  for (const Case& c :
       {Case{"5", 5}, Case{" -5\t", -5}, Case{"+0", 0}, Case{"2147483647", INT_MAX}, Case{"-2147483648", INT_MIN},
        Case{"2147483648", std::nullopt}, Case{"", std::nullopt}, Case{" ", std::nullopt}, Case{"5x", std::nullopt},
        Case{"1 2", std::nullopt}, Case{"-", std::nullopt}, Case{"0x10", std::nullopt}}) {
    EXPECT_EQ(WholeInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace quillet::text
