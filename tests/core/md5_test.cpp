#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/md5.h"

namespace quillet::tools {
namespace {

using test::TempDir;
using test::WriteFile;

// Bytes that differ from one position to the next, so that a block read twice or
// skipped changes the digest.
std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + (i >> 8) * 7 + 3) & 0xFF);
  return s;
}

TEST(Md5, PublishedTestSuite) {
  struct Case {
    std::string message;
    std::string digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(Md5Of(c.message), false), c.digest) << c.message;
    std::string upper = c.digest;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Md5Hex(Md5Of(c.message), true), upper) << c.message;
  }
}

TEST(Md5, PiecewiseUpdatesGiveTheOneShotDigest) {
  const std::string message = Pattern(1000);
  const Md5Digest whole = Md5Of(message);
  // Pieces that start and end inside, at and across 64-byte blocks, and the padding
  // cases of 55, 56 and 64 bytes pending at the end.
  for (std::size_t first : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 500u}) {
    for (std::size_t second : {0u, 1u, 8u, 64u, 129u}) {
      Md5 md5;
      md5.Update(message.data(), first);
      md5.Update(message.data() + first, second);
      md5.Update(message.data() + first + second, message.size() - first - second);
      EXPECT_EQ(md5.Final(), whole) << first << "+" << second;
    }
  }
  for (std::size_t length : {55u, 56u, 57u, 63u, 64u, 65u}) {
    Md5 md5;
    for (std::size_t i = 0; i < length; ++i) md5.Update(message.data() + i, 1);
    EXPECT_EQ(md5.Final(), Md5Of(message.substr(0, length))) << length;
  }
  // Final makes the object ready for a new message.
  Md5 md5;
  md5.Update("junk", 4);
  md5.Final();
  md5.Update("abc", 3);
  EXPECT_EQ(Md5Hex(md5.Final(), false), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, FileDigestStreamsTheWholeContent) {
  TempDir dir;
  // Around the reads of one thread (256 KiB), the pieces of the reading thread
  // (128 KiB, a ring of 8) and the size from which that thread runs (4 MiB).
  for (std::size_t size : {0u, 1u, 64u, 131071u, 131072u, 131073u, 262143u, 262144u, 262145u, 1048576u, 1048579u,
                           4194303u, 4194304u, 4194305u, 9437191u}) {
    const std::string content = Pattern(size);
    const std::string path = dir.File(std::to_string(size) + ".bin");
    WriteFile(path, content);
    Md5Digest digest{};
    ASSERT_EQ(Md5OfFile(path, digest), Md5FileResult::kOk) << size;
    EXPECT_EQ(digest, Md5Of(content)) << size;
  }
  Md5Digest digest{};
  EXPECT_EQ(Md5OfFile(dir.File("missing"), digest), Md5FileResult::kCannotOpen);
  EXPECT_EQ(Md5OfFile(dir.path().string(), digest), Md5FileResult::kCannotOpen);
}

TEST(Md5, FileDigestReportsProgressAndStopsWhenAsked) {
  TempDir dir;
  const std::string content = Pattern(1048579);
  WriteFile(dir.File("f"), content);
  std::vector<std::int64_t> done;
  Md5Digest digest{};
  ASSERT_EQ(Md5OfFile(dir.File("f"), digest,
                      [&](std::int64_t bytes, std::int64_t size) {
                        EXPECT_EQ(size, 1048579);
                        done.push_back(bytes);
                        return true;
                      }),
            Md5FileResult::kOk);
  EXPECT_EQ(digest, Md5Of(content));
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), 1048579);

  int calls = 0;
  EXPECT_EQ(Md5OfFile(dir.File("f"), digest, [&](std::int64_t, std::int64_t) { return ++calls < 2; }),
            Md5FileResult::kStopped);
  EXPECT_EQ(calls, 2);
}

TEST(Md5, LargeFileDigestReportsProgressAndStopsWhenAsked) {
  // Large enough for the reading thread where the machine has a second processor.
  TempDir dir;
  const std::string content = Pattern(6 * 1048576 + 3);
  WriteFile(dir.File("f"), content);
  std::vector<std::int64_t> done;
  Md5Digest digest{};
  ASSERT_EQ(Md5OfFile(dir.File("f"), digest,
                      [&](std::int64_t bytes, std::int64_t size) {
                        EXPECT_EQ(size, 6 * 1048576 + 3);
                        done.push_back(bytes);
                        return true;
                      }),
            Md5FileResult::kOk);
  EXPECT_EQ(digest, Md5Of(content));
  ASSERT_FALSE(done.empty());
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), 6 * 1048576 + 3);

  // Stopped early, then at the last piece: the digest is left as it was each time.
  for (const std::size_t stopAt : {std::size_t{2}, done.size()}) {
    std::size_t calls = 0;
    Md5Digest untouched{};
    untouched[0] = 0x5a;
    EXPECT_EQ(Md5OfFile(dir.File("f"), untouched, [&](std::int64_t, std::int64_t) { return ++calls < stopAt; }),
              Md5FileResult::kStopped);
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(untouched[0], 0x5a);
  }
  // A progress that throws leaves no reading thread behind (the test would hang or crash).
  EXPECT_THROW(Md5OfFile(dir.File("f"), digest, [](std::int64_t, std::int64_t) -> bool { throw 1; }), int);
}

TEST(Md5, TextIsDigestedInTheCodePage) {
  // "中文密码" is D6D0 CEC4 C3DC C2EB in GB18030.
  EXPECT_EQ(Md5Hex(*Md5OfText("中文密码"), false), "cab54837b8cb3345b7d7bd03e904d1c8");
  EXPECT_EQ(Md5Hex(*Md5OfText(""), true), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5OfText("\xC3"), std::nullopt);  // not UTF-8
}

TEST(Md5, ComparisonIgnoresLetterCaseAndSurroundingSpaces) {
  struct Case {
    std::string shown;
    std::string check;
    bool equal;
  };
  const Case cases[] = {
      {"900150983CD24FB0D6963F7D28E17F72", "900150983cd24fb0d6963f7d28e17f72", true},
      {"900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F72 ", true},
      {"900150983CD24FB0D6963F7D28E17F72", " \t900150983cd24fb0d6963f7d28e17f72\t ", true},
      {"900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0 D6963F7D28E17F72", false},
      {"", "  ", true},
      {"900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F7", false},
      {"", "", true},
      // The trail byte of a double-byte character is not a letter to upper-case.
      {"\x81"
       "a",
       "\x81"
       "A",
       false},
      {"\x81"
       "ab",
       "\x81"
       "aB",
       true},
      // Full-width letters, as an input method may type a check value: ＡＢ and ａｂ.
      {"\xA3\xC1\xA3\xC2", "\xA3\xE1\xA3\xE2", true},
      {"\xA3\xC1", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Md5Matches(c.shown, c.check), c.equal) << c.shown << " / " << c.check;
}

}  // namespace
}  // namespace quillet::tools
