/*
 * Scans raw HTML text with forward searches only, for the first body tag's attributes, for a
 * hidden-overflow setting on the body and for a meta charset declaration. WordAt does every
 * letter-case-blind match against a lower-case word, and SkipBlanks steps over ASCII white space.
 * BodyHidesOverflow checks style-sheet rules first and then reuses BodyAttributes for the style
 * attribute. MetaCharset only reads a leading window of kCharsetBytes.
 */
#include "text/html_body.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace quillet::text {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Whether `html` holds `word` (lower case) at `at`, letter case aside.
bool WordAt(std::string_view html, std::size_t at, std::string_view word) {
  // at may equal the size, since callers pass at + 1 after a trailing '<'; the test then fails
  // without reading past the end.
  if (at > html.size() || html.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(html[at + i]) != word[i]) return false;
  }
  return true;
}

std::size_t SkipBlanks(std::string_view s, std::size_t at) {
  while (at < s.size() && IsBlank(s[at])) ++at;
  return at;
}

// Where the first body tag's attributes start (just after "<body"), or npos.
std::size_t BodyTag(std::string_view html) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (!WordAt(html, at + 1, "body")) continue;
    const std::size_t after = at + 5;
    // The name must be followed by '>' or a blank, so "<bodyx" is skipped; for "<body>" at 0 the
    // result is 5, the position of '>'.
    if (after < html.size() && (html[after] == '>' || IsBlank(html[after]))) return after;
  }
  return std::string_view::npos;
}

bool IsCharsetNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Whether `text` holds "overflow", blanks, ":", blanks, "hidden".
bool SaysOverflowHidden(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!WordAt(text, at, "overflow")) continue;
    // at + 8 skips the letters of "overflow"; a missing colon or value only moves the search on by
    // one character, so "overflow-x: hidden" fails at the '-' and later matches are still tried.
    std::size_t p = SkipBlanks(text, at + 8);
    if (p >= text.size() || text[p] != ':') continue;
    p = SkipBlanks(text, p + 1);
    if (WordAt(text, p, "hidden")) return true;
  }
  return false;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> BodyAttributes(std::string_view html) {
  std::vector<std::pair<std::string, std::string>> attributes;
  const std::size_t start = BodyTag(html);
  // With no body tag, end becomes npos too, so one test covers both a missing tag and a tag with
  // no closing '>'.
  const std::size_t end = start == std::string_view::npos ? start : html.find('>', start);
  if (end == std::string_view::npos) return attributes;
  // The tag runs from just after "<body" to before '>': for "<body class=a>" it is " class=a".
  const std::string_view tag = html.substr(start, end - start);
  // These characters end a name and are also skipped as separators before the next one, so a stray
  // '=' or '/' is passed over.
  auto isNameEnd = [](char c) { return IsBlank(c) || c == '=' || c == '/' || c == '"' || c == '\''; };
  std::unordered_set<std::string> seen;
  std::size_t at = 0;
  while (true) {
    // Whatever cannot start a name lies between attributes.
    while (at < tag.size() && isNameEnd(tag[at])) ++at;
    if (at >= tag.size()) break;
    const std::size_t nameStart = at;
    while (at < tag.size() && !isNameEnd(tag[at])) ++at;
    std::string name(tag.substr(nameStart, at - nameStart));
    std::transform(name.begin(), name.end(), name.begin(), Lower);
    std::string value;
    // Blanks may stand between the name and '='; without '=', at stays at the name's end and the
    // value stays empty.
    const std::size_t equals = SkipBlanks(tag, at);
    if (equals < tag.size() && tag[equals] == '=') {
      std::size_t p = SkipBlanks(tag, equals + 1);
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        const std::size_t close = tag.find(tag[p], p + 1);
        // An unclosed quote gives no value; what follows is read as more names.
        if (close != std::string_view::npos) {
          value.assign(tag.substr(p + 1, close - p - 1));
          at = close + 1;
        }
      } else {
        const std::size_t valueStart = p;
        while (p < tag.size() && !IsBlank(tag[p]) && tag[p] != '"' && tag[p] != '\'') ++p;
        // With nothing readable after '=', at is left at the name's end and the '=' is skipped
        // next time as a separator.
        if (p > valueStart) {
          value.assign(tag.substr(valueStart, p - valueStart));
          at = p;
        }
      }
    }
    // A repeated name, compared after lowering, is dropped with its value: " CLASS=a class=b"
    // gives the single pair ("class", "a").
    if (seen.insert(name).second) attributes.emplace_back(std::move(name), std::move(value));
  }
  return attributes;
}

bool BodyHidesOverflow(std::string_view html) {
  // Each "body {" rule is read up to its "}", and the search goes on after it.
  for (std::size_t at = 0; at < html.size();) {
    if (!WordAt(html, at, "body")) {
      ++at;
      continue;
    }
    // Blanks may separate "body" from '{'.
    const std::size_t brace = SkipBlanks(html, at + 4);
    if (brace >= html.size() || html[brace] != '{') {
      at += 4;
      continue;
    }
    // A rule with no '}' runs to the end of the text; min turns npos into the size.
    const std::size_t close = std::min(html.find('}', brace), html.size());
    if (SaysOverflowHidden(html.substr(brace, close - brace))) return true;
    // Going on from the '}' keeps the search out of the rule's inside.
    at = close;
  }
  for (const auto& [name, value] : BodyAttributes(html)) {
    // Duplicates were dropped, so this is the only style attribute and its answer is final.
    if (name == "style") return SaysOverflowHidden(value);
  }
  return false;
}

std::string MetaCharset(std::string_view html) {
  // A meta element crossing the limit is read only up to the cut.
  html = html.substr(0, std::min(html.size(), kCharsetBytes));
  for (std::size_t at = html.find('<'); at != std::string_view::npos;) {
    if (!WordAt(html, at + 1, "meta")) {
      at = html.find('<', at + 1);
      continue;
    }
    // The element ends at the first '>'; the next one starts after it.
    const std::size_t end = std::min(html.find('>', at), html.size());
    std::string_view name;
    for (std::size_t p = at + 5; p < end; ++p) {
      // "charset" is matched anywhere in the element, so content="text/html; charset=UTF-8" yields
      // "UTF-8".
      if (!WordAt(html, p, "charset")) continue;
      std::size_t q = SkipBlanks(html, p + 7);
      if (q >= html.size() || html[q] != '=') continue;
      q = SkipBlanks(html, q + 1);
      // Only an opening quote is skipped; the name ends at the first character outside the name
      // set.
      if (q < html.size() && (html[q] == '"' || html[q] == '\'')) ++q;
      const std::size_t nameStart = q;
      while (q < html.size() && IsCharsetNameChar(html[q])) ++q;
      // A later match in the same element replaces an earlier one, so the last one is kept.
      if (q > nameStart) name = html.substr(nameStart, q - nameStart);
    }
    if (!name.empty()) return std::string(name);
    // When end is the window's size, find gives npos and the loop stops.
    at = html.find('<', end);
  }
  return {};
}

}  // namespace quillet::text
