#pragma once
// What the panels read from a page's body element and the character set it declares,
// found by one pass over the text (no backtracking pattern): the time taken grows with
// the page's length alone, whatever the page holds.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet::text {

// The attributes of the first body element ("<body>" or "<body" and a blank), in
// their order, names in lower case (ASCII), values as written: double-quoted,
// single-quoted or bare; an attribute without "=" has an empty value. A duplicate
// name keeps its first value. Empty without a body element.
std::vector<std::pair<std::string, std::string>> BodyAttributes(std::string_view html);

// Whether the page's body hides what does not fit: a style sheet rule "body { ...
// overflow: hidden ... }" or the body's own style attribute saying so (letter case
// and blanks aside).
bool BodyHidesOverflow(std::string_view html);

// The character set a meta element declares within the page's first kCharsetBytes:
// "charset", blanks, "=", blanks, an optional quote, then the name (letters, digits,
// "_" and "-"), letter case aside; the last such declaration in the first element
// that has one. Empty when none does.
inline constexpr std::size_t kCharsetBytes = 2048;
std::string MetaCharset(std::string_view html);

}  // namespace quillet::text
