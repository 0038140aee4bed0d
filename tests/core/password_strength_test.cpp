#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "passwords/password_generator.h"
#include "passwords/chinese_strength.h"
#include "passwords/chinese_word_table.h"
#include "passwords/password_strength.h"

namespace quillet::passwords {
namespace {

// A character of three or four bytes in UTF-8 (every Chinese one is).
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  }
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

TEST(PasswordStrength, CommonPasswordsAreWeakAndGeneratedOnesStrong) {
  for (const char* weak : {"password", "Password1", "123456789012", "qwertyuiop", "iloveyou2024", "x8#Lq", ""}) {
    const StrengthEstimate estimate = EstimateStrength(weak);
    EXPECT_EQ(estimate.level, StrengthLevel::kWeak) << weak << ": " << estimate.bits;
  }
  // Passwords as the generator makes them by default (from a fixed sequence, so that
  // the test is the same every run).
  std::minstd_rand engine(16);
  for (int i = 0; i < 200; ++i) {
    const SecureString generated =
        MakePassword(kDefaultClasses, kDefaultLength, [&engine] { return static_cast<int>(engine()); });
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

// Chinese phrases and numbers as people choose them: the general estimator sees only
// bytes and rated all of these strong.
TEST(PasswordStrength, CommonChinesePhrasesAndNumbersAreWeak) {
  for (const char* weak :
       {"我的密码", "一二三四五六", "我爱你", "中华人民共和国", "壹贰叁肆伍陆", "一二三四五六七八九零", "我爱你1314",
        "password我的密码", "你好你好", "八八八八八八", "上海市", "我是中国人"}) {
    const StrengthEstimate estimate = EstimateStrength(weak);
    EXPECT_EQ(estimate.level, StrengthLevel::kWeak) << weak << ": " << estimate.bits;
  }
}

// Characters drawn at random from every Chinese character rate by their count: about
// 16 bits each, since any of them may come.
TEST(PasswordStrength, RandomChineseCharactersRateByTheirLength) {
  std::mt19937 engine(22);
  std::uniform_int_distribution<char32_t> pick(0, 6592 + 20992 + 512 + 78672 - 1);
  const auto randomCharacter = [&] {
    char32_t c = pick(engine);
    for (const auto [first, size] : {std::pair<char32_t, char32_t>{0x3400, 6592}, {0x4E00, 20992}, {0xF900, 512}}) {
      if (c < size) return first + c;
      c -= size;
    }
    return 0x20000 + c;
  };
  for (int length = 1; length <= 16; ++length) {
    std::string password;
    for (int i = 0; i < length; ++i) password += Utf8(randomCharacter());
    const StrengthEstimate estimate = EstimateStrength(password);
    EXPECT_GE(estimate.bits, 12.0 * length) << password;
    if (length >= 4) EXPECT_EQ(estimate.level, StrengthLevel::kStrong) << password << ": " << estimate.bits;
  }
}

TEST(ChineseStrength, ChineseRunsAreReadAsWordsAndTheRestIsLeftToTheCaller) {
  const OtherTextBits bitPerByte = [](std::string_view text) { return static_cast<double>(text.size()); };
  // Without a Chinese character there is nothing to say: ASCII rates as before.
  for (const char* other : {"", "password", "Kx9mP2vLq7", "\xC3\xA9t\xC3\xA9", "\xFF\xFE", "\xE6\x88"}) {
    EXPECT_FALSE(ChineseAwareBits(other, bitPerByte).has_value()) << other;
  }
  const double nation = std::log2(ChineseWordRank("中华人民共和国"));
  const double wo = std::log2(ChineseWordRank("我"));
  struct Case {
    const char* password;
    double bits;
  };
  const Case cases[] = {
      {"中华人民共和国", nation}, {"ab中华人民共和国xyz", 2 + nation + 3},
      {"我x我", wo + 1 + wo},     {"\xFF我", 1 + wo},  // a stray byte is other text
      {"\xE6\x88我", 2 + wo},                          // so is a cut character
      {"一九八四", 4 + 1},                             // numerals read as digits, one bit for the choice
  };
  for (const Case& c : cases) {
    const std::optional<double> bits = ChineseAwareBits(c.password, bitPerByte);
    ASSERT_TRUE(bits.has_value()) << c.password;
    EXPECT_NEAR(*bits, c.bits, 1e-9) << c.password;
  }
}

TEST(ChineseStrength, TheTableRanksWordsByFrequency) {
  EXPECT_EQ(chinese_word_table::kWordCount, 50000u);
  EXPECT_GT(ChineseWordRank("的"), 0u);
  EXPECT_LT(ChineseWordRank("的"), 20u);
  EXPECT_LT(ChineseWordRank("的"), ChineseWordRank("密码"));
  EXPECT_GT(ChineseWordRank("中华人民共和国"), 0u);
  for (const char* absent : {"", "password", "中华人民共和国万岁万岁", "\xE4"})
    EXPECT_EQ(ChineseWordRank(absent), 0u) << absent;
}

TEST(PasswordStrength, WordsFollowTheBits) {
  struct Case {
    double bits;
    StrengthLevel level;
  };
  for (const Case& c :
       {Case{0, StrengthLevel::kWeak}, Case{39.9, StrengthLevel::kWeak}, Case{40, StrengthLevel::kFair},
        Case{49.9, StrengthLevel::kFair}, Case{50, StrengthLevel::kGood}, Case{54.9, StrengthLevel::kGood},
        Case{55, StrengthLevel::kStrong}, Case{200, StrengthLevel::kStrong}}) {
    EXPECT_EQ(LevelForBits(c.bits), c.level) << c.bits;
  }
}

}  // namespace
}  // namespace quillet::passwords
