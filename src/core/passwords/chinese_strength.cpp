#include "passwords/chinese_strength.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "passwords/chinese_word_table.h"
#include "secure/wipe.h"

namespace quillet::passwords {
namespace {

struct Range {
  char32_t first, last;
};
// The unified and compatibility ideographs and the ideographic zero.
constexpr Range kChineseRanges[] = {
    {0x3007, 0x3007}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x3134F}};

bool IsChinese(char32_t c) {
  for (const Range& r : kChineseRanges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

// A character the table does not hold: one guess among every Chinese character.
double UnlistedCharacterBits() {
  double count = 0;
  for (const Range& r : kChineseRanges) count += static_cast<double>(r.last - r.first + 1);
  return std::log2(count);
}

// The digit a numeral stands for (common and financial forms, simplified and
// traditional), or 0 for any other character.
char NumeralDigit(char32_t c) {
  switch (c) {
    case U'〇':
    case U'零':
      return '0';
    case U'一':
    case U'壹':
      return '1';
    case U'二':
    case U'贰':
    case U'貳':
      return '2';
    case U'三':
    case U'叁':
    case U'參':
      return '3';
    case U'四':
    case U'肆':
      return '4';
    case U'五':
    case U'伍':
      return '5';
    case U'六':
    case U'陆':
    case U'陸':
      return '6';
    case U'七':
    case U'柒':
      return '7';
    case U'八':
    case U'捌':
      return '8';
    case U'九':
    case U'玖':
      return '9';
    default:
      return 0;
  }
}

// One character of the password: its code point (0 for a byte that starts no valid
// UTF-8 sequence) and its bytes.
struct Unit {
  char32_t code;
  std::string_view bytes;
};

// Decodes one UTF-8 sequence at the front of `s` (not empty); an invalid one is a
// single byte with code 0.
Unit DecodeOne(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length = 0;
  char32_t code = 0;
  if (b0 < 0x80) return {b0, s.substr(0, 1)};
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07;
  } else {
    return {0, s.substr(0, 1)};
  }
  if (s.size() < length) return {0, s.substr(0, 1)};
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, s.substr(0, 1)};
    code = (code << 6) | (b & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, s.substr(0, 1)};
  return {code, s.substr(0, length)};
}

// The cheapest reading of a run of Chinese characters, by dynamic programming over
// where words end: best[j] is the fewest bits that spell the first j characters.
double RunBits(const std::vector<Unit>& run, const OtherTextBits& otherBits) {
  const std::size_t n = run.size();
  const double unlisted = UnlistedCharacterBits();
  std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
  best[0] = 0;
  SecureString word, digits;
  for (std::size_t i = 0; i < n; ++i) {
    best[i + 1] = std::min(best[i + 1], best[i] + unlisted);
    word.clear();
    for (std::size_t j = i; j < n && j - i < chinese_word_table::kLongestWord; ++j) {
      word.append(run[j].bytes);
      if (const std::uint32_t rank = ChineseWordRank(word)) {
        best[j + 1] = std::min(best[j + 1], best[i] + std::log2(static_cast<double>(rank)));
      }
    }
    // Numerals read as the digits they stand for, one more bit for the choice of
    // writing digits as Chinese numerals.
    digits.clear();
    for (std::size_t j = i; j < n && NumeralDigit(run[j].code) != 0; ++j) {
      digits.push_back(NumeralDigit(run[j].code));
      best[j + 1] = std::min(best[j + 1], best[i] + otherBits(digits) + 1.0);
    }
  }
  return best[n];
}

}  // namespace

std::optional<double> ChineseAwareBits(std::string_view utf8Password, const OtherTextBits& otherBits) {
  bool anyChinese = false;
  double bits = 0;
  std::vector<Unit> run;
  std::size_t otherStart = 0, at = 0;
  const auto closeOther = [&](std::size_t end) {
    if (end > otherStart) bits += otherBits(utf8Password.substr(otherStart, end - otherStart));
  };
  while (at < utf8Password.size()) {
    const Unit unit = DecodeOne(utf8Password.substr(at));
    if (IsChinese(unit.code)) {
      if (run.empty()) closeOther(at);
      run.push_back(unit);
      anyChinese = true;
    } else if (!run.empty()) {
      bits += RunBits(run, otherBits);
      run.clear();
      otherStart = at;
    }
    at += unit.bytes.size();
  }
  if (!run.empty()) {
    bits += RunBits(run, otherBits);
  } else {
    closeOther(at);
  }
  if (!anyChinese) return std::nullopt;
  return bits;
}

}  // namespace quillet::passwords
