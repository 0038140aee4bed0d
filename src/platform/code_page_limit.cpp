/*
 * Counts text in code-page bytes, one code point at a time: ASCII and supplementary characters get
 * fixed lengths and other characters are run through the code-page converter. CodePageLength adds
 * these up over a whole text. FittingPrefix walks forward and stops before the first character
 * that would pass the limit. The validator walks back from the cursor, removing code points until
 * the text fits. Line breaks count two bytes only when a caller asks for it, and the validator
 * never does.
 */
#include "code_page_limit.h"

#include <string>

#include "text/code_page.h"

namespace quillet {
namespace {

bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\u2029'; }

std::size_t CharBytes(char32_t c, bool lineBreaksAsCrLf) {
  if (lineBreaksAsCrLf && IsLineBreak(c)) return 2;
  return CodePageCharLength(c);
}

// The code point that ends just before `end` and its length in UTF-16 units.
std::pair<char32_t, int> CodePointBefore(QStringView text, qsizetype end) {
  // Requires end >= 1; a low surrogate with no high surrogate before it is returned alone, with
  // length 1.
  const QChar last = text[end - 1];
  if (last.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate()) {
    return {QChar::surrogateToUcs4(text[end - 2], last), 2};
  }
  return {last.unicode(), 1};
}

}  // namespace

std::size_t CodePageCharLength(char32_t codePoint) {
  // ASCII is one byte, and code points above the BMP are taken as four without asking the
  // converter.
  if (codePoint < 0x80) return 1;
  if (codePoint > 0xFFFF) return 4;
  // The single BMP character goes through UTF-8 because the converter takes UTF-8 input.
  const QString one(QChar(static_cast<char16_t>(codePoint)));
  const QByteArray utf8 = one.toUtf8();
  const std::optional<std::string> ansi = text::Utf8ToAnsi(std::string_view(utf8.constData(), utf8.size()));
  // A lone surrogate has no code-page form; it takes the room of a replacement.
  return ansi && !ansi->empty() ? ansi->size() : 4;
}

std::size_t CodePageLength(QStringView text, bool lineBreaksAsCrLf) {
  std::size_t length = 0;
  for (const char32_t c : text.toUcs4()) length += CharBytes(c, lineBreaksAsCrLf);
  return length;
}

qsizetype FittingPrefix(QStringView text, std::size_t limit, bool lineBreaksAsCrLf) {
  std::size_t length = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    // A high surrogate at the end, or one not followed by a low surrogate, is counted as a
    // character of its own.
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    length += CharBytes(c, lineBreaksAsCrLf);
    // The loop breaks before advancing, so i stays at the start of the character that does not
    // fit; with limit 3, "a中b" sums 1, 3, 4 and returns 2.
    if (length > limit) break;
    i += pair ? 2 : 1;
  }
  return i;
}

QValidator::State CodePageLimitValidator::validate(QString& input, int& pos) const {
  std::size_t length = CodePageLength(input);
  if (length <= limit_) return Acceptable;
  // Example: limit 4, "ab" with "中中" pasted at its end gives 6 bytes and pos 4; removing one 中
  // leaves 4 bytes and pos 3. If the excess lies after the cursor, pos reaches 0 and the result is
  // Invalid.
  while (length > limit_ && pos > 0) {
    const auto [c, units] = CodePointBefore(input, pos);
    length -= CodePageCharLength(c);
    input.remove(pos - units, units);
    pos -= units;
  }
  return length <= limit_ ? Acceptable : Invalid;
}

}  // namespace quillet
