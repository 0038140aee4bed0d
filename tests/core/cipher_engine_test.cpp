/*
 * Tests CCipherEngine's memory and file encryption. It covers round trips at lengths around
 * 16-byte block edges, identical output for identical key and input, the size and 0600 mode of
 * written files, and the result codes for missing, folder, empty and short inputs. It also checks
 * that a failed write creates nothing and leaves an existing file's content as it was.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "cipher/block_cipher.h"
#include "cipher/cipher_engine.h"
#include "test_support.h"

namespace quillet {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(CipherEngine, MemoryRoundTripIsDeterministic) {
  // The lengths straddle multiples of 16, including zero. For example, 15, 16 and 17 pad to
  // different block counts.
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 32u, 1000u, 70000u}) {
    std::vector<std::uint8_t> plain(length);
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 5);
    SecureBytes cipher, again;
    std::size_t size = 0, size2 = 0;
    ASSERT_EQ(CCipherEngine::EncryptMtoM("secret", plain.data(), length, length, cipher, size), 0);
    ASSERT_EQ(CCipherEngine::EncryptMtoM("secret", plain.data(), length, length, again, size2), 0);
    EXPECT_EQ(size, CBlockCipher::PaddedSize(length));
    EXPECT_EQ(cipher, again) << "fixed chaining value: same input, same output";

    SecureBytes out;
    std::size_t plainLength = 0;
    ASSERT_EQ(CCipherEngine::DecryptMtoM("secret", cipher.data(), size, out, plainLength), 0);
    ASSERT_EQ(plainLength, length);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
  }
  SecureBytes out;
  std::size_t plainLength = 0;
  const std::uint8_t odd[20] = {};
  // Twenty bytes is not a whole number of 16-byte blocks, and DecryptMtoM returns 1 for it.
  EXPECT_EQ(CCipherEngine::DecryptMtoM("secret", odd, sizeof odd, out, plainLength), 1);
}

TEST(CipherEngine, FileRoundTripAndResultCodes) {
  TempDir dir;
  const std::string path = dir.File("data.psw");
  std::string text = "the plain text of a database image";
  ASSERT_EQ(
      CCipherEngine::EncryptMtoF("pw", reinterpret_cast<std::uint8_t*>(text.data()), text.size(), text.size(), path),
      0);
  EXPECT_EQ(std::filesystem::file_size(path), 64u);  // 34 bytes pad to 48, plus the count block
  // Only the owner may read or write the file.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  SecureBytes out;
  std::size_t length = 0;
  ASSERT_EQ(CCipherEngine::DecryptFtoM("pw", path, out, length), 0);
  EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), text);

  // A wrong key yields an arbitrary count byte; for this key it lies outside 1 ... 16.
  EXPECT_EQ(CCipherEngine::DecryptFtoM("wrong", path, out, length), CCipherEngine::kBadData);

  WriteFile(dir.File("empty"), "");
  WriteFile(dir.File("twenty"), std::string(20, 'x'));
  struct Case {
    std::string path;
    int result;
  };
  // The missing file and the folder fail to open. The empty file is bad data. The 20-byte file
  // fails in the cipher itself.
  const Case cases[] = {
      {dir.File("missing"), CCipherEngine::kFileFailed},
      {dir.path().string(), CCipherEngine::kFileFailed},  // a folder
      {dir.File("empty"), CCipherEngine::kBadData},
      {dir.File("twenty"), CCipherEngine::kCipherFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(CCipherEngine::DecryptFtoM("pw", c.path, out, length), c.result) << c.path;
}

TEST(CipherEngine, FailedFileWritesLeaveNothingBehind) {
  TempDir dir;
  std::string text(100, 'p');
  auto* data = reinterpret_cast<std::uint8_t*>(text.data());
  // The parent folder does not exist. The write fails and creates nothing, not even that folder.
  EXPECT_EQ(CCipherEngine::EncryptMtoF("pw", data, 100, 100, dir.File("nowhere/x.psw")), CCipherEngine::kFileFailed);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A write that fails half-way (here: the file-size limit) keeps the old file.
  const std::string path = dir.File("old.psw");
  WriteFile(path, "old content");
  // The file-size limit drops to 64 bytes, and SIGXFSZ is ignored so an over-limit write returns
  // an error instead of ending the process. 100 bytes pads to 112 plus a 16-byte count block, 128
  // bytes, past the limit.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = CCipherEngine::EncryptMtoF("pw", data, 100, 100, path);
  // The limit and signal are restored before any assertion, so a failing check cannot leave them
  // lowered.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(result, CCipherEngine::kFileFailed);
  EXPECT_EQ(ReadFile(path), "old content");
  // Only old.psw remains; the failed write left no other file in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace quillet
