#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fs/read_file.h"
#include "test_support.h"

namespace quillet::fs {
namespace {

using test::TempDir;
using test::WriteFile;

// A file longer than one read, an empty one, and the failures by their errno: a
// settings file that exists but cannot be read must not pass for an empty one.
TEST(ReadFileText, WholeFilesAndFailures) {
  TempDir dir;
  std::string longText;
  for (int i = 0; longText.size() < 100000; ++i) longText += std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
  longText.push_back('\0');
  WriteFile(dir.File("long"), longText);
  WriteFile(dir.File("empty"), "");

  const FileText whole = ReadFileText(dir.File("long"));
  EXPECT_EQ(whole.error, 0);
  EXPECT_EQ(whole.text, longText);
  const FileText empty = ReadFileText(dir.File("empty"));
  EXPECT_EQ(empty.error, 0);
  EXPECT_TRUE(empty.text.empty());
  EXPECT_EQ(ReadFileText(dir.File("absent")).error, ENOENT);
  EXPECT_EQ(ReadFileText(dir.File("long/below")).error, ENOTDIR);
  const FileText folder = ReadFileText(dir.path().string());
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_TRUE(folder.text.empty());
}

}  // namespace
}  // namespace quillet::fs
