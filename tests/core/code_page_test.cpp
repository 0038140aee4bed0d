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
      {"中文", "\xD6\xD0\xCE\xC4"},              // two bytes a character
      {"\xF0\x9F\x94\x91", "\x94\x39\xE4\x37"},  // U+1F511 takes four bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf8ToAnsi("\xC3"), std::nullopt);   // cut-off UTF-8
  EXPECT_EQ(AnsiToUtf8("a\xD6"), std::nullopt);  // cut-off double-byte character
  EXPECT_EQ(AnsiToUtf8Lossy("a\xFF"
                            "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(CodePage, CharacterLengthsAndCaseMappingRespectMultiByteCharacters) {
  const std::string text = "A\xD6\xD0\x95\x32\xC7\x35z\x81";
  EXPECT_EQ(CharLength(text, 0), 1u);
  EXPECT_EQ(CharLength(text, 1), 2u);
  EXPECT_EQ(CharLength(text, 3), 4u);
  EXPECT_EQ(CharLength(text, 7), 1u);
  EXPECT_EQ(CharLength(text, 8), 1u);  // a lead byte at the very end

  // "\x81\x61" is one character whose trail byte is an ASCII 'a'.
  EXPECT_EQ(AnsiToUpper("ab\x81"
                        "ac"),
            "AB\x81"
            "aC");
  EXPECT_EQ(AnsiToLower("AB\x81"
                        "AC"),
            "ab\x81"
            "Ac");
}

// Texts compared without regard to case, through their code-page bytes: letters of
// every script the code page holds in both cases fold, nothing else does.
TEST(CodePage, CaseFoldingCoversFullWidthGreekAndCyrillicLetters) {
  struct Case {
    const char* a;
    const char* b;  // both UTF-8, compared as GB18030
    bool equal;
  };
  const Case cases[] = {
      {"ＷＷＷ", "ｗｗｗ", true},
      {"Ω", "ω", true},
      {"ΑΒΓ", "αβγ", true},
      {"Д", "д", true},
      {"ЁЯ", "ёя", true},
      {"ABC xyz", "abc XYZ", true},
      {"中文ABC密码", "中文abc密码", true},
      {"ÀÉ", "àé", true},
      {"中文", "中丈", false},
      {"Ａ", "a", false},  // a full-width letter is not its ASCII twin
      {"Ω", "O", false},
      {"", "", true},
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaseFolded(*Utf8ToAnsi(c.a)) == CaseFolded(*Utf8ToAnsi(c.b)), c.equal) << c.a << " / " << c.b;
  }
  // Bytes that start no character stand for themselves.
  EXPECT_EQ(CaseFolded("\x80"), CaseFolded("\x80"));
  EXPECT_NE(CaseFolded("\x80"), CaseFolded("\x81"));
  // A folded text holds another only at character boundaries: "\x81\x61" is one
  // character whose trail byte looks like 'a'.
  EXPECT_EQ(CaseFolded("\x81\x61").find(CaseFolded("A")), FoldedText::npos);
  EXPECT_NE(CaseFolded(*Utf8ToAnsi("密码ＷＷＷ.Example")).find(CaseFolded(*Utf8ToAnsi("ｗｗｗ.EX"))), FoldedText::npos);
}

}  // namespace
}  // namespace quillet::text
