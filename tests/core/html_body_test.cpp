/*
 * Checks three readers of a page's text: the attributes of its first body tag, whether a style
 * rule or the body's own style hides overflow, and the charset a meta element names within the
 * first kCharsetBytes bytes. Each test runs a table of pages through one reader and compares the
 * results. The last test feeds four long crafted pages to all three readers and asks only that
 * they finish, plus one count.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/html_body.h"

namespace quillet::text {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

TEST(HtmlBody, AttributesOfTheFirstBodyElement) {
  // Names come out lower-cased and in tag order, and a name with no '=' gets an empty value. An
  // unquoted value runs to whitespace or '>', so "1/b=2" stays one value. "<bodyx" is not a body
  // tag, so the search goes on to the next tag.
  const std::pair<const char*, Attributes> cases[] = {
      {"<html><BODY myType=\"ad\" LastVersion='20001' adWidth = 480 hidden>",
       {{"mytype", "ad"}, {"lastversion", "20001"}, {"adwidth", "480"}, {"hidden", ""}}},
      {"<body>", {}},
      {"<body\n\ta=1/b=2 /c>", {{"a", "1/b=2"}, {"c", ""}}},
      {"<body a=1 A=2 a=3>", {{"a", "1"}}},                  // the first of duplicates counts
      {"<body style=\"x>y\">", {{"style", ""}, {"x", ""}}},  // the tag ends at the first '>'
      {"<body a=\"unclosed b=1>", {{"a", ""}, {"unclosed", ""}, {"b", "1"}}},
      {"<bodyx a=1><body b=2>", {{"b", "2"}}},
      {"<body a=1", {}},  // no end of the tag: no body
      {"no body here", {}},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(BodyAttributes(page), expected) << page;
}

TEST(HtmlBody, OverflowHiddenByARuleOrTheBodysStyle) {
  // Only a rule whose selector is body and whose block sets overflow to hidden counts, matched
  // without regard to case. Overflow in a div rule, overflow: auto, or unclosed blocks give false.
  const std::pair<const char*, bool> cases[] = {
      {"<style>body { color: red; overflow: hidden; }</style><body>", true},
      {"<style>BODY{OVERFLOW : Hidden}</style><body>", true},
      {"<body style=\"overflow:hidden\">", true},
      {"<style>body { color: red; } div { overflow: hidden }</style><body>", false},
      {"<style>body { overflow: auto }</style><body>", false},
      {"<body>", false},
      {"body body { body {", false},
  };
  for (const auto& [page, hides] : cases) EXPECT_EQ(BodyHidesOverflow(page), hides) << page;
}

TEST(HtmlBody, CharsetOfAMetaElement) {
  // "<meta charset=x" is 15 bytes. After kCharsetBytes - 15 spaces its 'x' is the last byte read.
  // One more space pushes the 'x' out, and the result is empty.
  const std::pair<std::string, const char*> cases[] = {
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">", "GB2312"},
      {"<META CharSet = 'utf-8'>", "utf-8"},
      {"<meta charset=big5-hkscs/>", "big5-hkscs"},
      {"<meta name=charset-note content=\"charset=x_1\">", "x_1"},  // the last in the element
      {"<meta charset=\"\"><meta charset=koi8-r>", "koi8-r"},       // the first element with one
      {"<meta name=a>charset=x", ""},                               // outside the element
      {"<meta charset>=x", ""},
      {"<p charset=x>", ""},
      {"<meta charset=\"\">", ""},
      {"", ""},
      {std::string(kCharsetBytes - 15, ' ') + "<meta charset=x", "x"},
      {std::string(kCharsetBytes - 14, ' ') + "<meta charset=x", ""},  // beyond the bytes looked at
  };
  for (const auto& [page, charset] : cases) EXPECT_EQ(MetaCharset(page), charset) << page;
}

// Pages built to make a backtracking pattern take time quadratic in their length are
// read in one pass; these would take minutes otherwise.
TEST(HtmlBody, HostilePagesAreReadInOnePass) {
  // Each page is about 2^20 = 1048576 bytes, long enough that quadratic work would show.
  const std::size_t n = 1 << 20;
  std::string manyNames = "<body";
  while (manyNames.size() < n) manyNames += " a" + std::to_string(manyNames.size()) + "=";
  std::string openRules;
  while (openRules.size() < n) openRules += "body{body{";
  std::string openTag = "<body " + std::string(n, 'a');
  std::string unclosedQuotes = "<body " + std::string(n, '"') + ">";
  for (const std::string* page :
       std::initializer_list<const std::string*>{&manyNames, &openRules, &openTag, &unclosedQuotes}) {
    (void)BodyAttributes(*page);
    (void)BodyHidesOverflow(*page);
    (void)MetaCharset(*page);
  }
  // More than 50000 attributes shows that the closed tag of about a million bytes is read to its
  // end, not cut short.
  EXPECT_GT(BodyAttributes(manyNames + ">").size(), 50000u);
}

}  // namespace
}  // namespace quillet::text
