/*
 * Reads decimal integers from edit text through one scanner: Scan takes an optional sign and
 * digits from a position, with the magnitude saturated so long long never overflows, and the two
 * readers differ only in what they accept around the number.
 */
#include "text/integer_text.h"

#include <climits>

namespace quillet::text {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scanned {
  long long value = 0;  // saturated at the ends of int
  std::size_t digits = 0;
  std::size_t next = 0;  // first position after the number
};

Scanned Scan(std::string_view text, std::size_t pos) {
  Scanned s;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long magnitude = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++s.digits) {
    magnitude = magnitude * 10 + (text[pos] - '0');
    // Past INT_MAX + 1 the magnitude is pinned at INT_MAX + 2, out of range for either sign:
    // "99999999999" reads as INT_MAX, or INT_MIN when negative.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 2;
  }
  s.value = negative ? -magnitude : magnitude;
  s.next = pos;
  return s;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

}  // namespace

int LeadingInteger(std::string_view text) noexcept {
  const Scanned s = Scan(text, SkipBlanks(text, 0));
  if (s.value > INT_MAX) return INT_MAX;
  if (s.value < INT_MIN) return INT_MIN;
  return static_cast<int>(s.value);
}

std::optional<int> WholeInteger(std::string_view text) noexcept {
  const Scanned s = Scan(text, SkipBlanks(text, 0));
  // A lone sign has no digits and is refused; trailing blanks pass but nothing else: " 12 " gives
  // 12, "12a" nullopt.
  if (s.digits == 0 || SkipBlanks(text, s.next) != text.size()) return std::nullopt;
  if (s.value > INT_MAX || s.value < INT_MIN) return std::nullopt;
  return static_cast<int>(s.value);
}

}  // namespace quillet::text
