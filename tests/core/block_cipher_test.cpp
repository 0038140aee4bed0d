/*
 * Tests CBlockCipher only through its public calls. They cover key set-up from text or raw bytes,
 * whole-buffer encryption and decryption in modes 0 to 4, counter stepping, the padded operations
 * with their count byte, and the process-wide progress hooks. Each test builds its own cipher. The
 * hook test installs global hooks and clears them before it ends, so tests after it run with no
 * hooks. Pattern and EncryptAll supply repeatable input and wrap EncryptBuffer in an expectation
 * of success.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "build_constants.h"
#include "cipher/block_cipher.h"
#include "cipher/progress_hooks.h"
#include "test_support.h"

namespace quillet {
namespace {

using Block = std::array<std::uint8_t, 16>;

// Element i is seed + 7 * i truncated to 8 bits, so Pattern(3) gives 1, 8, 15; because 7 is odd
// the bytes repeat only after 256.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
  return v;
}

// The output is sized to the input and zero-filled. If EncryptBuffer refuses, the failure is
// recorded without stopping the test, and the untouched zeros come back.
std::vector<std::uint8_t> EncryptAll(CBlockCipher& c, const std::vector<std::uint8_t>& in, int mode) {
  std::vector<std::uint8_t> out(in.size());
  EXPECT_TRUE(c.EncryptBuffer(in.data(), out.data(), in.size(), mode));
  return out;
}

TEST(BlockCipher, KeyFromTextUsesTheTextThenTheRunningFiller) {
  // The key the rule gives for "abc": three text bytes, then filler bytes.
  std::uint8_t key[32];
  // Rebuilds the text-to-key rule independently. While text remains, each key byte is a text byte;
  // after that it is the current filler. After every byte the filler advances by that byte plus a
  // fixed addend, wrapping at 256.
  std::uint8_t filler = build_constants::kKeyFillerStart;
  const std::string text = "abc";
  for (int i = 0; i < 32; ++i) {
    key[i] = i < 3 ? static_cast<std::uint8_t>(text[i]) : filler;
    filler = static_cast<std::uint8_t>(filler + key[i] + build_constants::kKeyFillerAddend);
  }
  CBlockCipher fromText, fromKey;
  fromText.SetKeyFromText("abc");
  fromKey.ExpandKey(key, 32);
  // The text-derived key is 32 bytes, so it gets the 14 rounds that length / 4 + 6 gives below.
  EXPECT_EQ(fromText.Rounds(), 14);
  const auto plain = Pattern(64);
  EXPECT_EQ(EncryptAll(fromText, plain, CBlockCipher::kCbc), EncryptAll(fromKey, plain, CBlockCipher::kCbc));

  // Bytes after the 32nd are ignored; a zero byte ends the text.
  CBlockCipher a, b, c, d;
  // Both texts share their first 32 bytes and differ only after them, so equal ciphertexts show
  // the tail plays no part.
  a.SetKeyFromText(std::string(32, 'k') + "one");
  b.SetKeyFromText(std::string(32, 'k') + "two");
  // The explicit length keeps the embedded zero in the view. Matching the cipher keyed from "abc"
  // shows derivation stops at that zero.
  c.SetKeyFromText(std::string_view("abc\0def", 7));
  EXPECT_EQ(EncryptAll(a, plain, CBlockCipher::kCbc), EncryptAll(b, plain, CBlockCipher::kCbc));
  EXPECT_EQ(EncryptAll(c, plain, CBlockCipher::kCbc), EncryptAll(fromText, plain, CBlockCipher::kCbc));
  d.SetKeyFromText("");  // all filler, still a key
  EXPECT_TRUE(d.KeyReady());
}

TEST(BlockCipher, ExpandKeyAcceptsOnlyAesKeyLengths) {
  const auto key = Pattern(40);
  for (std::size_t length : {16u, 24u, 32u}) {
    CBlockCipher c;
    c.ExpandKey(key.data(), length);
    EXPECT_TRUE(c.KeyReady());
    EXPECT_EQ(c.KeyLength(), static_cast<int>(length));
    // Rounds follow length / 4 + 6: 16 bytes give 10, 24 give 12, 32 give 14.
    EXPECT_EQ(c.Rounds(), static_cast<int>(length / 4 + 6));
  }
  for (std::size_t length : {0u, 8u, 15u, 17u, 31u, 33u, 40u}) {
    CBlockCipher c;
    c.ExpandKey(key.data(), length);
    EXPECT_FALSE(c.KeyReady()) << length;
  }
  CBlockCipher c;
  // A null key pointer is refused even with a valid length.
  c.ExpandKey(nullptr, 32);
  EXPECT_FALSE(c.KeyReady());
  c.ExpandKey(key.data(), 16);
  c.ExpandKey(key.data(), 20);  // a bad length keeps the key there is
  EXPECT_EQ(c.KeyLength(), 16);
}

TEST(BlockCipher, BufferOperationsRefuseWithoutTouchingTheOutput) {
  struct Case {
    const char* what;
    bool key, chain, counter, nullIn, nullOut;
    std::size_t n;
    int mode;
  };
  // Each row breaks exactly one requirement and meets the rest. Modes 1 to 4 are CBC, CFB, OFB and
  // CTR, as the row names show. The 0 and 24 byte rows show lengths must be positive multiples of
  // 16.
  const Case cases[] = {
      {"no input", true, true, true, true, false, 32, 1},
      {"no output", true, true, true, false, true, 32, 1},
      {"no key", false, true, true, false, false, 32, 0},
      {"zero bytes", true, true, true, false, false, 0, 1},
      {"8 bytes", true, true, true, false, false, 8, 0},
      {"24 bytes", true, true, true, false, false, 24, 1},
      {"CBC without chaining value", true, false, true, false, false, 32, 1},
      {"CFB without chaining value", true, false, true, false, false, 32, 2},
      {"OFB without chaining value", true, false, true, false, false, 32, 3},
      {"CTR without counter", true, true, false, false, false, 32, 4},
      {"mode 5", true, true, true, false, false, 32, 5},
      {"mode -1", true, true, true, false, false, 32, -1},
  };
  const auto key = Pattern(32);
  const auto in = Pattern(32);
  for (const Case& c : cases) {
    // Both directions must refuse for every row.
    for (bool encrypt : {true, false}) {
      CBlockCipher cipher;
      if (c.key) cipher.ExpandKey(key.data(), 32);
      // Passing nullptr clears a value a fresh cipher otherwise already has; the round-trip test
      // uses CBC without ever setting a chaining value.
      if (!c.chain) cipher.SetChainingValue(nullptr);
      if (!c.counter) cipher.SetInitialCounter(nullptr);
      // The output is pre-filled with 0xAA so any write made before the refusal shows up,
      // including in the zero-length row.
      std::vector<std::uint8_t> out(32, 0xAA);
      const std::uint8_t* src = c.nullIn ? nullptr : in.data();
      std::uint8_t* dst = c.nullOut ? nullptr : out.data();
      const bool ok =
          encrypt ? cipher.EncryptBuffer(src, dst, c.n, c.mode) : cipher.DecryptBuffer(src, dst, c.n, c.mode);
      EXPECT_FALSE(ok) << c.what << (encrypt ? " (encrypt)" : " (decrypt)");
      EXPECT_EQ(out, std::vector<std::uint8_t>(32, 0xAA)) << c.what;
    }
  }
  // A chaining value is only needed by the modes that chain.
  CBlockCipher ecb;
  ecb.ExpandKey(key.data(), 32);
  // With both the chaining value and the counter cleared, mode 0 still works, since it uses
  // neither.
  ecb.SetChainingValue(nullptr);
  ecb.SetInitialCounter(nullptr);
  std::vector<std::uint8_t> out(32);
  EXPECT_TRUE(ecb.EncryptBuffer(in.data(), out.data(), 32, CBlockCipher::kEcb));
}

TEST(BlockCipher, EveryModeRoundTripsInPlaceAndCallsAreIndependent) {
  CBlockCipher c;
  c.SetKeyFromText("password");
  // 37 whole blocks, because buffer calls refuse lengths that are not multiples of 16.
  const auto plain = Pattern(16 * 37);
  for (int mode = 0; mode <= 4; ++mode) {
    const auto once = EncryptAll(c, plain, mode);
    EXPECT_EQ(EncryptAll(c, plain, mode), once) << "mode " << mode;  // starts from the stored values again
    EXPECT_NE(once, plain);
    auto inPlace = plain;
    // The same pointer serves as input and output, so each mode must tolerate full overlap.
    ASSERT_TRUE(c.EncryptBuffer(inPlace.data(), inPlace.data(), inPlace.size(), mode));
    EXPECT_EQ(inPlace, once) << "mode " << mode;
    ASSERT_TRUE(c.DecryptBuffer(inPlace.data(), inPlace.data(), inPlace.size(), mode));
    EXPECT_EQ(inPlace, plain) << "mode " << mode;
  }
}

// Encrypting zeros in counter mode exposes the raw keystream, so each 16-byte slice must equal
// EncryptBlock of that block's counter. Bytes 0 and 1 start at 0xFF, 0x12 and step to 0x00, 0x13.
// Byte 0 overflows and carries into byte 1, which makes byte 0 the lowest.
TEST(BlockCipher, CounterCarriesFromTheLowestByte) {
  CBlockCipher c;
  c.SetKeyFromText("counter");
  Block counter{};
  counter[0] = 0xFF;
  counter[1] = 0x12;
  c.SetInitialCounter(counter.data());
  const std::vector<std::uint8_t> zeros(32, 0);
  const auto stream = EncryptAll(c, zeros, CBlockCipher::kCtr);

  Block next = counter;
  next[0] = 0x00;
  next[1] = 0x13;
  Block e0, e1;
  c.EncryptBlock(counter.data(), e0.data());
  c.EncryptBlock(next.data(), e1.data());
  EXPECT_TRUE(std::equal(e0.begin(), e0.end(), stream.begin()));
  EXPECT_TRUE(std::equal(e1.begin(), e1.end(), stream.begin() + 16));
}

// Adds n / 16 on each call, so the total counts blocks however many blocks one report covers.
std::int32_t g_blocks = 0;
std::int32_t g_totalSize = 0;
std::int32_t CountBlock(std::int32_t n) {
  g_blocks += n / 16;
  // A distinctive return value lets the test see that EncryptBlock passes the block hook's result
  // back.
  return 77;
}
// Keeps only the latest size reported.
void RecordTotal(std::int32_t n) { g_totalSize = n; }

TEST(BlockCipher, ProgressHooksHearEveryBlockAndEveryPaddedSize) {
  CBlockCipher c;
  c.SetKeyFromText("hooks");
  SetProgressHooks(RecordTotal, CountBlock);
  g_blocks = 0;
  const auto plain = Pattern(16 * 5000);  // more than one run of blocks
  EncryptAll(c, plain, CBlockCipher::kCbc);
  // The per-call counts must add up to every block of the 80000-byte buffer.
  EXPECT_EQ(g_blocks, 5000);
  Block b{};
  EXPECT_EQ(c.EncryptBlock(b.data(), b.data()), 77);

  auto data = Pattern(100);
  SecureBytes out;
  std::size_t size = 0;
  ASSERT_TRUE(c.EncryptPadded(data.data(), 100, 100, out, size, CBlockCipher::kCbc));
  // Padding 100 bytes gives 16 + ceil(100 / 16) * 16 = 16 + 112 = 128.
  EXPECT_EQ(g_totalSize, 128);
  g_totalSize = 0;
  std::vector<std::uint8_t> into(128);
  ASSERT_TRUE(c.EncryptPaddedInto(data.data(), 100, 100, into.data(), size, CBlockCipher::kCbc));
  EXPECT_EQ(g_totalSize, 0);  // only the allocating operations report a size
  SecureBytes plainOut;
  std::size_t length = 0;
  ASSERT_TRUE(c.DecryptPadded(out.data(), out.size(), plainOut, length, CBlockCipher::kCbc));
  // Decryption reports the padded input size, 128, not the recovered 100.
  EXPECT_EQ(g_totalSize, 128);
  ClearProgressHooks();
  EXPECT_EQ(CurrentBlockHook(), nullptr);
  EXPECT_EQ(CurrentTotalSizeHook(), nullptr);
  // With no block hook installed, EncryptBlock returns 0.
  EXPECT_EQ(c.EncryptBlock(b.data(), b.data()), 0);
}

TEST(BlockCipher, PaddingSizesAndTheCountByte) {
  struct Case {
    std::size_t length, size;
    std::uint8_t count;
  };
  // The size is 16 + ceil(length / 16) * 16, and the count byte is length % 16, or 16 when that is
  // 0. For example, 17 gives 48 with count 1, and 0 gives 16 with count 16. The count byte sits at
  // size - 16, the first byte of the last block.
  const Case cases[] = {{0, 16, 16}, {1, 32, 1}, {15, 32, 15}, {16, 32, 16}, {17, 48, 1}, {32, 48, 16}, {33, 64, 1}};
  CBlockCipher c;
  c.SetKeyFromText("padding");
  for (const Case& k : cases) {
    // Room for the padded size: the count byte lands in the caller's buffer.
    auto roomy = Pattern(k.size, 3);
    const auto original = roomy;
    SecureBytes out;
    std::size_t size = 0;
    // A capacity of at least the padded size lets the count byte be written into the caller's
    // buffer.
    ASSERT_TRUE(c.EncryptPadded(roomy.data(), k.length, roomy.size(), out, size, CBlockCipher::kCbc));
    EXPECT_EQ(size, k.size) << k.length;
    EXPECT_EQ(roomy[k.size - 16], k.count) << k.length;
    // Putting the original byte back shows every other byte is unchanged.
    roomy[k.size - 16] = original[k.size - 16];
    EXPECT_EQ(roomy, original) << "only the count byte changes";

    // Too little room: the caller's buffer stays as it was, the result decrypts the same.
    auto tight = Pattern(k.length, 3);
    const auto tightOriginal = tight;
    SecureBytes out2;
    // Capacity equals length, so there is no room for padding in the caller's buffer.
    ASSERT_TRUE(c.EncryptPadded(tight.data(), k.length, k.length, out2, size, CBlockCipher::kCbc));
    EXPECT_EQ(tight, tightOriginal);

    for (const SecureBytes* cipher : {&out, &out2}) {
      SecureBytes plain;
      // Preset to a value no case uses, to show decryption overwrites it.
      std::size_t length = 99;
      ASSERT_TRUE(c.DecryptPadded(cipher->data(), cipher->size(), plain, length, CBlockCipher::kCbc));
      EXPECT_EQ(length, k.length);
      EXPECT_TRUE(
          std::equal(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length), tightOriginal.begin()));
    }
  }
}

TEST(BlockCipher, CountBytesNoEncryptionWritesAreRefused) {
  CBlockCipher c;
  c.SetKeyFromText("count");
  struct Case {
    std::size_t n;
    std::uint8_t count;
  };
  // 0, 17 and 0xFF lie outside 1 ... 16; a single block can only hold count 16.
  const Case cases[] = {{32, 0}, {32, 17}, {32, 0xFF}, {48, 0x80}, {16, 5}};
  for (const Case& k : cases) {
    std::vector<std::uint8_t> plain(k.n, 0x41);
    // Places the count byte where the padded layout keeps it, at the first byte of the last block.
    plain[k.n - 16] = k.count;
    const auto cipher = EncryptAll(c, plain, CBlockCipher::kCbc);
    SecureBytes out;
    // The sentinel shows that a kBadCount result leaves the length untouched.
    std::size_t length = 12345;
    EXPECT_EQ(c.DecryptPaddedChecked(cipher.data(), k.n, out, length, CBlockCipher::kCbc),
              CBlockCipher::PaddedResult::kBadCount)
        << int(k.count);
    EXPECT_EQ(length, 12345u);
    std::vector<std::uint8_t> into(k.n);
    // The variant that writes into a caller buffer rejects the same counts, returning false.
    EXPECT_FALSE(c.DecryptPaddedInto(cipher.data(), k.n, into.data(), length, CBlockCipher::kCbc));
  }
  // Sizes the cipher refuses.
  SecureBytes out;
  std::size_t length = 0;
  const auto junk = Pattern(40);
  // These sizes are not positive multiples of 16. They are refused before any count is read, which
  // gives kRefused rather than kBadCount.
  for (std::size_t n : {0u, 8u, 24u, 40u})
    EXPECT_EQ(c.DecryptPaddedChecked(junk.data(), n, out, length, CBlockCipher::kCbc),
              CBlockCipher::PaddedResult::kRefused);
}

TEST(BlockCipher, PaddedEncryptionWithoutAKeyFails) {
  CBlockCipher c;
  auto data = Pattern(10);
  SecureBytes out;
  std::size_t size = 0;
  // Without a key, padded encryption fails and leaves the output container empty.
  EXPECT_FALSE(c.EncryptPadded(data.data(), 10, 10, out, size, CBlockCipher::kCbc));
  EXPECT_TRUE(out.empty());
  c.SetKeyFromText("k");
  // Even with a key, an unknown mode number such as 9 is refused.
  EXPECT_FALSE(c.EncryptPadded(data.data(), 10, 10, out, size, 9));
}

}  // namespace
}  // namespace quillet
