#include <gtest/gtest.h>

#include "text/code_page.h"

namespace quillet::text {
namespace {

TEST(CodePage, ConvertsBetweenUtf8AndGb18030) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"", ""},
      {"abc 123", "abc 123"},
      {"中文", "\xD6\xD0\xCE\xC4"},               // two bytes a character
      {"\xF0\x9F\x94\x91", "\x94\x39\xE4\x37"},  // U+1F511 takes four bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf8ToAnsi("\xC3"), std::nullopt);     // cut-off UTF-8
  EXPECT_EQ(AnsiToUtf8("a\xD6"), std::nullopt);    // cut-off double-byte character
  EXPECT_EQ(AnsiToUtf8Lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(CodePage, CharacterLengthsAndCaseMappingRespectMultiByteCharacters) {
  const std::string text = "A\xD6\xD0\x95\x32\xC7\x35z\x81";
  EXPECT_EQ(CharLength(text, 0), 1u);
  EXPECT_EQ(CharLength(text, 1), 2u);
  EXPECT_EQ(CharLength(text, 3), 4u);
  EXPECT_EQ(CharLength(text, 7), 1u);
  EXPECT_EQ(CharLength(text, 8), 1u);  // a lead byte at the very end

  // "\x81\x61" is one character whose trail byte is an ASCII 'a'.
  EXPECT_EQ(AnsiToUpper("ab\x81" "ac"), "AB\x81" "aC");
  EXPECT_EQ(AnsiToLower("AB\x81" "AC"), "ab\x81" "Ac");
}

}  // namespace
}  // namespace quillet::text
