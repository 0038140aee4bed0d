#pragma once
// The system's multi-byte code page. Record texts, exchange files and digested
// strings are bytes in this code page, and every length limit counts its bytes
// (a Chinese character counts two). Here the code page is GB18030, a superset of
// GBK that covers all of Unicode. File paths are never converted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "secure/wipe.h"

namespace quillet::text {

// Name of the code page as iconv knows it.
inline constexpr const char* kCodePage = "GB18030";

// UTF-8 to code-page bytes; nullopt when the input is not valid UTF-8.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// Code-page bytes to UTF-8; nullopt when the input is not valid in the code page.
std::optional<std::string> AnsiToUtf8(std::string_view ansi);
// The same for secrets: no unwiped copy is left behind in freed memory.
std::optional<SecureString> Utf8ToAnsiSecret(std::string_view utf8);
std::optional<SecureString> AnsiToUtf8Secret(std::string_view ansi);
// Code-page bytes to UTF-8 for display: a byte that starts no valid character
// becomes U+FFFD and the conversion goes on after it.
std::string AnsiToUtf8Lossy(std::string_view ansi);

// Length in bytes of the character that starts at `pos` (1, 2 or 4); a lead byte
// whose character is cut off by the end of the text counts 1.
std::size_t CharLength(std::string_view ansi, std::size_t pos) noexcept;

// Code-page text made comparable without regard to letter case: each character
// becomes its Unicode code point after simple lower-case mapping, for the letters of
// ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin forms
// ("ＷＷＷ" and "ｗｗｗ", "Ω" and "ω", "Д" and "д" fold alike). A byte that starts
// no valid character stands for itself, outside the Unicode range, so it matches only
// itself. Two folded texts are equal, or one holds the other, exactly when the texts
// are or do without regard to case, and a match never starts or ends inside a
// character. Search and the MD5 comparison both compare through this. The result
// may hold a secret: it is wiped when released.
using FoldedText = std::basic_string<char32_t, std::char_traits<char32_t>, WipingAllocator<char32_t>>;
FoldedText CaseFolded(std::string_view ansi);

// Case mapping of the ASCII letters; bytes inside a multi-byte character (whose
// trail bytes may look like ASCII letters) are left alone.
std::string AnsiToLower(std::string_view ansi);
std::string AnsiToUpper(std::string_view ansi);

}  // namespace quillet::text
