/*
 * Checks the INI reader and writer. IniDocument::Parse with Find and ParseInt reads values from
 * text. CIniFile, pointed at a path by SetFileName, reads with GetInt and rewrites the file on
 * each WriteInt. The expected file texts show every line written back ending in a bare newline,
 * even where the input used CRLF.
 */
#include <gtest/gtest.h>

#include "settings/ini_file.h"
#include "test_support.h"

namespace quillet {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(IniDocument, ReadsIntegersLikeThePrivateProfileFunctions) {
  const IniDocument doc = IniDocument::Parse(
      "; comment\r\n"
      "stray=1\r\n"
      "[Normal]\r\n"
      "  SetTop = 1  \r\n"
      "Neg=-42\r\n"
      "Trail=12abc\r\n"
      "Word=abc\r\n"
      "Empty=\r\n"
      "Plus=+5\r\n"
      "Big=4294967297\r\n"
      "settop=7\r\n"
      "[normal]\r\n"
      "Late=9\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<int> value;  // nullopt: absent
  };
  // A '+' sign reads as 0 here, though '-' is taken. Trail stops at its first non-digit. Big is
  // 2^32 + 1, so wrapping at 32 bits leaves 1. The stray key sits before any section header and
  // belongs to none.
  const Case cases[] = {
      {"Normal", "SetTop", 1},
      {"NORMAL", "settop", 1},  // names match without regard to case, first wins
      {"Normal", "Neg", -42},
      {"Normal", "Trail", 12},
      {"Normal", "Word", 0},
      {"Normal", "Empty", 0},
      {"Normal", "Plus", 0},
      {"Normal", "Big", 1},              // wraps at 32 bits
      {"Normal", "Late", std::nullopt},  // only the first section of a name is read
      {"Normal", "stray", std::nullopt},
      {"Other", "SetTop", std::nullopt},
  };
  for (const Case& c : cases) {
    // Find returns the raw text, and ParseInt turns it into a number in a separate step.
    const auto value = doc.Find(c.section, c.key);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.section << "/" << c.key;
    if (value) {
      EXPECT_EQ(IniDocument::ParseInt(*value), *c.value) << c.section << "/" << c.key;
    }
  }
}

TEST(IniFile, DefaultsWhenAbsentAndWritesThrough) {
  TempDir dir;
  CIniFile ini;
  ini.SetFileName(dir.File("test.ini"));
  EXPECT_EQ(ini.GetInt("Normal", "SetTop", 5), 5);  // no file

  ASSERT_TRUE(ini.WriteInt("Normal", "SetTop", 1));  // creates file and section
  // The write puts no spaces around '=' and ends lines with \n.
  EXPECT_EQ(ReadFile(dir.File("test.ini")), "[Normal]\nSetTop=1\n");
  EXPECT_EQ(ini.GetInt("Normal", "SetTop", 5), 1);
  EXPECT_EQ(ini.GetInt("Normal", "Other", 5), 5);  // section present, key absent

  ASSERT_TRUE(ini.WriteInt("normal", "SETTOP", -3));  // replaces in place, keeps the spelling
  ASSERT_TRUE(ini.WriteInt("PwCreate", "Length", 16));
  ASSERT_TRUE(ini.WriteInt("Normal", "ShowWarn", 0));
  // A key new to an existing section goes after that section's last key, and a new section is
  // appended at the end of the file.
  EXPECT_EQ(ReadFile(dir.File("test.ini")), "[Normal]\nSetTop=-3\nShowWarn=0\n[PwCreate]\nLength=16\n");
}

TEST(IniFile, RewriteKeepsForeignLinesAndFailsCleanly) {
  TempDir dir;
  const std::string path = dir.File("test.ini");
  // The input has CRLF lines, a comment and a blank line. The rewrite keeps every line and inserts
  // C=3 after A=1, ahead of the blank line before [Other].
  WriteFile(path, "; kept\r\n[Normal]\r\nA=1\r\n\r\n[Other]\r\nB=2\r\n");
  CIniFile ini;
  ini.SetFileName(path);
  ASSERT_TRUE(ini.WriteInt("Normal", "C", 3));
  EXPECT_EQ(ReadFile(path), "; kept\n[Normal]\nA=1\nC=3\n\n[Other]\nB=2\n");

  // The folder does not exist, so the write fails and the read falls back to its default.
  ini.SetFileName(dir.File("missing/test.ini"));
  EXPECT_FALSE(ini.WriteInt("Normal", "A", 1));
  EXPECT_EQ(ini.GetInt("Normal", "A", 8), 8);
}

}  // namespace
}  // namespace quillet
