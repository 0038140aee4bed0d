// AES: published known answers for every back end, agreement between the back
// ends on random input, and agreement with the openssl command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_backend.h"

namespace quillet::aes {
namespace detail {
// Names the back end in the messages of failed parameterised tests.
void PrintTo(const BackendOps* ops, std::ostream* os) { *os << ops->name; }
}  // namespace detail

namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::BackendOps;

// Drops the spaces first, so vectors can be written in 16-byte groups, then reads each pair of
// digits as one byte in base 16.
Bytes Hex(std::string_view text) {
  Bytes out;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  // The i + 1 bound stops at the last full pair, so an odd trailing digit is ignored: "0a 1" gives
  // "0a1" and yields the single byte 0x0a.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes two lowercase digits per byte, high nibble first, so 0x3c becomes "3c"; the expected
// strings in this file are lowercase, so the case must match.
std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Uses EXPECT rather than ASSERT, so a rejected key records a failure but still returns the
// schedule and lets the calling test go on.
KeySchedule Schedule(const Bytes& key) {
  KeySchedule ks;
  EXPECT_TRUE(ExpandKey(key.data(), key.size(), ks));
  return ks;
}

// The portable back end runs everywhere and kAesNiOps needs AES-NI; any other pointer, which in
// the lists below is only kAesNiWideOps, needs both AES-NI and VAES.
bool Available(const BackendOps* ops) {
  if (ops == &detail::kPortableOps) return true;
  if (ops == &detail::kAesNiOps) return detail::CpuHasAesNi();
  return detail::CpuHasAesNi() && detail::CpuHasVaes();
}

// GoogleTest allows only letters, digits and underscores in parameter names, so each '-' in the
// back end's name becomes '_'.
std::string OpsName(const testing::TestParamInfo<const BackendOps*>& info) {
  std::string name = info.param->name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// Every implementation: the portable back end, and the AES-NI back end on 128-bit
// registers and with VAES (the public kAesNi uses the widest the processor has).
const BackendOps* const kAllOps[] = {&detail::kPortableOps, &detail::kAesNiOps, &detail::kAesNiWideOps};
// Only the AES-NI variants, for the random-input comparison, where the portable back end is the
// reference and so is left out.
const BackendOps* const kAesNiVariants[] = {&detail::kAesNiOps, &detail::kAesNiWideOps};

class AesBackendTest : public testing::TestWithParam<const BackendOps*> {
 protected:
  // A skip in SetUp also skips the test body, so a processor without the needed instructions
  // reports the case as skipped rather than failed.
  void SetUp() override {
    if (!Available(GetParam())) GTEST_SKIP() << GetParam()->name << " is not supported by this processor";
  }
  const BackendOps& ops() const { return *GetParam(); }
};

// ---------------------------------------------------------------------------
// Key expansion

TEST(AesKeySchedule, LastRoundKeysOfTheFipsExamples) {
  // Each case pairs a key with its expected round count and the published last round key.
  struct Case {
    const char* key;
    int rounds;
    const char* last_round_key;
  };
  const Case cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", 10, "d014f9a8c9ee2589e13f0cc8b6630ca6"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 12, "e98ba06f448c773c8ecc720401002202"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 14, "fe4890d1e6188d0b046df344706c631e"},
  };
  // The three keys are 16, 24 and 32 bytes long, so the schedule must report 10, 12 and 14 rounds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Bytes key = Hex(c.key);
    const KeySchedule ks = Schedule(key);
    ASSERT_EQ(ks.rounds, c.rounds);
    // The first round key is the key's first 16 bytes, which are its first 32 hex digits.
    EXPECT_EQ(ToHex(ks.enc[0], 16), std::string(c.key).substr(0, 32));
    EXPECT_EQ(ToHex(ks.enc[c.rounds], 16), c.last_round_key);
    // The decryption schedule starts with the last round key and ends with the first.
    EXPECT_EQ(ToHex(ks.dec[0], 16), c.last_round_key);
    // The decryption keys run in reverse order, so the entry at index rounds equals the first
    // encryption key.
    EXPECT_EQ(ToHex(ks.dec[c.rounds], 16), ToHex(ks.enc[0], 16));
    // Round keys beyond the last stay zero.
    for (int r = c.rounds + 1; r <= kMaxRounds; ++r) EXPECT_EQ(ToHex(ks.enc[r], 16), std::string(32, '0'));
  }
}

// Starts from a valid 24-byte schedule, so any partial write by a rejected call would show up as a
// change.
TEST(AesKeySchedule, RejectsBadKeysAndLeavesTheScheduleAlone) {
  const Bytes key = Hex("000102030405060708090a0b0c0d0e0f1011121314151617");
  KeySchedule ks = Schedule(key);
  const KeySchedule before = ks;
  // The buffer is 40 bytes, so every length in the list stays inside it; only the length decides
  // rejection, and the lengths sit beside the valid 16, 24 and 32 or are 0.
  std::uint8_t long_key[40] = {};
  for (std::size_t length : {0, 1, 8, 15, 17, 23, 25, 31, 33, 40}) {
    EXPECT_FALSE(ExpandKey(long_key, length, ks)) << length;
  }
  // A null key pointer is refused even with a valid length.
  EXPECT_FALSE(ExpandKey(nullptr, 16, ks));
  EXPECT_EQ(ks.rounds, before.rounds);
  // Compares the whole arrays byte for byte, including the round keys past the last used one.
  EXPECT_EQ(ToHex(&ks.enc[0][0], sizeof ks.enc), ToHex(&before.enc[0][0], sizeof before.enc));
  EXPECT_EQ(ToHex(&ks.dec[0][0], sizeof ks.dec), ToHex(&before.dec[0][0], sizeof before.dec));
}

// A 32-byte key fills round keys 0 to 14; expanding a 16-byte key into the same schedule must
// clear 11 to 14, and a fresh schedule, whose unused keys stay zero, is the reference.
TEST(AesKeySchedule, ShorterKeyOverALongerOneLeavesNoStaleRoundKeys) {
  KeySchedule reused = Schedule(Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
  const Bytes key128 = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  ASSERT_TRUE(ExpandKey(key128.data(), key128.size(), reused));
  const KeySchedule fresh = Schedule(key128);
  EXPECT_EQ(ToHex(&reused.enc[0][0], sizeof reused.enc), ToHex(&fresh.enc[0][0], sizeof fresh.enc));
  EXPECT_EQ(ToHex(&reused.dec[0][0], sizeof reused.dec), ToHex(&fresh.dec[0][0], sizeof fresh.dec));
}

// After Wipe the round count is 0 and every byte of both arrays is zero; each byte is two hex
// digits, hence 2 * sizeof.
TEST(AesKeySchedule, WipeClearsEverything) {
  KeySchedule ks = Schedule(Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
  ks.Wipe();
  EXPECT_EQ(ks.rounds, 0);
  EXPECT_EQ(ToHex(&ks.enc[0][0], sizeof ks.enc), std::string(2 * sizeof ks.enc, '0'));
  EXPECT_EQ(ToHex(&ks.dec[0][0], sizeof ks.dec), std::string(2 * sizeof ks.dec, '0'));
}

// ---------------------------------------------------------------------------
// Known answers

TEST_P(AesBackendTest, FipsExampleVectors) {
  // One block of plain text under each key size; decryption must then return the plain text.
  struct Case {
    const char* key;
    const char* cipher;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
  };
  const Bytes plain = Hex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const KeySchedule ks = Schedule(Hex(c.key));
    Bytes out(16);
    // The last argument counts 16-byte blocks, not bytes.
    ops().encrypt_ecb(ks, plain.data(), out.data(), 1);
    EXPECT_EQ(ToHex(out), c.cipher);
    // Input and output are the same buffer, so each back end must allow exact aliasing.
    ops().decrypt_ecb(ks, out.data(), out.data(), 1);  // in place
    EXPECT_EQ(out, plain);
  }
}

// Four blocks of plain text and the three keys shared by the mode examples.
constexpr const char* kModePlain =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
// Index 0, 1 and 2 hold the 16-, 24- and 32-byte keys; the cases below refer to keys by this
// index.
constexpr const char* kModeKeys[] = {
    "2b7e151628aed2a6abf7158809cf4f3c",
    "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
    "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
};
constexpr const char* kModeIv = "000102030405060708090a0b0c0d0e0f";

// The five modes that RunMode can dispatch on.
enum class Mode { kEcb, kCbc, kCfb, kOfb, kCtr };

// Labels the scoped traces; the final "?" is reached only for a value outside the five
// enumerators.
const char* ModeName(Mode m) {
  switch (m) {
    case Mode::kEcb:
      return "ECB";
    case Mode::kCbc:
      return "CBC";
    case Mode::kCfb:
      return "CFB";
    case Mode::kOfb:
      return "OFB";
    case Mode::kCtr:
      return "CTR";
  }
  return "?";
}

// Runs one mode of `ops` over `blocks` blocks; `chain` is the IV or counter
// (ignored by ECB) and is updated.
void RunMode(const BackendOps& ops, Mode mode, bool encrypt, const KeySchedule& ks, std::uint8_t* chain,
             const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  // Picks the function pointer with the ternary, then calls it; OFB and CTR have one function for
  // both directions, since each XORs the data with a key stream that does not depend on the
  // direction.
  switch (mode) {
    case Mode::kEcb:
      (encrypt ? ops.encrypt_ecb : ops.decrypt_ecb)(ks, in, out, blocks);
      break;
    case Mode::kCbc:
      (encrypt ? ops.encrypt_cbc : ops.decrypt_cbc)(ks, chain, in, out, blocks);
      break;
    case Mode::kCfb:
      (encrypt ? ops.encrypt_cfb : ops.decrypt_cfb)(ks, chain, in, out, blocks);
      break;
    case Mode::kOfb:
      ops.crypt_ofb(ks, chain, in, out, blocks);
      break;
    case Mode::kCtr:
      ops.crypt_ctr(ks, chain, in, out, blocks);
      break;
  }
}

// CTR is absent here: its example starts from a different counter, and
// CtrFirstBlockMatchesTheModeExamples checks it, only for the first block, because this counter
// advances from byte 0.
TEST_P(AesBackendTest, ModeExampleVectors) {
  struct Case {
    Mode mode;
    int key;  // index into kModeKeys
    const char* cipher;
  };
  const Case cases[] = {
      {Mode::kEcb, 0,
       "3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4"},
      {Mode::kEcb, 1,
       "bd334f1d6e45f25ff712a214571fa5cc 974104846d0ad3ad7734ecb3ecee4eef"
       "ef7afd2270e2e60adce0ba2face6444e 9a4b41ba738d6c72fb16691603c18e0e"},
      {Mode::kEcb, 2,
       "f3eed1bdb5d2a03c064b5a7e3db181f8 591ccb10d410ed26dc5ba74a31362870"
       "b6ed21b99ca6f4f9f153e7b1beafed1d 23304b7a39f9f3ff067d8d8f9e24ecc7"},
      {Mode::kCbc, 0,
       "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"},
      {Mode::kCbc, 1,
       "4f021db243bc633d7178183a9fa071e8 b4d9ada9ad7dedf4e5e738763f69145a"
       "571b242012fb7ae07fa9baac3df102e0 08b0e27988598881d920a9e64f5615cd"},
      {Mode::kCbc, 2,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461 b2eb05e2c39be9fcda6c19078c6a9d1b"},
      {Mode::kCfb, 0,
       "3b3fd92eb72dad20333449f8e83cfb4a c8a64537a0b3a93fcde3cdad9f1ce58b"
       "26751f67a3cbb140b1808cf187a4f4df c04b05357c5d1c0eeac4c66f9ff7f2e6"},
      {Mode::kCfb, 1,
       "cdc80d6fddf18cab34c25909c99a4174 67ce7f7f81173621961a2b70171d3d7a"
       "2e1e8a1dd59b88b1c8e60fed1efac4c9 c05f9f9ca9834fa042ae8fba584b09ff"},
      {Mode::kCfb, 2,
       "dc7e84bfda79164b7ecd8486985d3860 39ffed143b28b1c832113c6331e5407b"
       "df10132415e54b92a13ed0a8267ae2f9 75a385741ab9cef82031623d55b1e471"},
      {Mode::kOfb, 0,
       "3b3fd92eb72dad20333449f8e83cfb4a 7789508d16918f03f53c52dac54ed825"
       "9740051e9c5fecf64344f7a82260edcc 304c6528f659c77866a510d9c1d6ae5e"},
      {Mode::kOfb, 1,
       "cdc80d6fddf18cab34c25909c99a4174 fcc28b8d4c63837c09e81700c1100401"
       "8d9a9aeac0f6596f559c6d4daf59a5f2 6d9f200857ca6c3e9cac524bd9acc92a"},
      {Mode::kOfb, 2,
       "dc7e84bfda79164b7ecd8486985d3860 4febdc6740d20b3ac88f6ad82a4fb08d"
       "71ab47a086e86eedf39d1c5bba97c408 0126141d67f37be8538f5a8be740e484"},
  };
  // Four blocks, 64 bytes.
  const Bytes plain = Hex(kModePlain);
  for (const Case& c : cases) {
    // The trace names mode and key, so a failure among the twelve cases can be told apart.
    SCOPED_TRACE(std::string(ModeName(c.mode)) + " key " + kModeKeys[c.key]);
    const KeySchedule ks = Schedule(Hex(kModeKeys[c.key]));
    const Bytes cipher = Hex(c.cipher);

    // A fresh copy of the IV for each case, because RunMode advances it.
    Bytes iv = Hex(kModeIv);
    Bytes out(plain.size());
    RunMode(ops(), c.mode, true, ks, iv.data(), plain.data(), out.data(), 4);
    EXPECT_EQ(ToHex(out), ToHex(cipher));
    // CBC and CFB leave the last cipher block, at byte 48, as the chain; ECB ignores the chain and
    // OFB has its own test below.
    if (c.mode == Mode::kCbc || c.mode == Mode::kCfb) {
      // The chain continues from the last cipher block.
      EXPECT_EQ(ToHex(iv), ToHex(cipher.data() + 48, 16));
    }

    // Decryption, in place.
    iv = Hex(kModeIv);
    // The IV was advanced by the encryption, so it is reset above; decryption then runs in place
    // over the cipher text.
    RunMode(ops(), c.mode, false, ks, iv.data(), out.data(), out.data(), 4);
    EXPECT_EQ(ToHex(out), ToHex(plain));
  }
}

TEST_P(AesBackendTest, OfbLeavesTheLastKeyStreamBlockAsChain) {
  // The fourth output block of OFB is E^4(iv); its key stream is cipher ^ plain.
  const KeySchedule ks = Schedule(Hex(kModeKeys[0]));
  const Bytes plain = Hex(kModePlain);
  Bytes iv = Hex(kModeIv);
  Bytes out(plain.size());
  ops().crypt_ofb(ks, iv.data(), plain.data(), out.data(), 4);
  Bytes stream(16);
  // Plain XOR cipher recovers the key stream of the fourth block, which must equal the chain OFB
  // leaves behind.
  for (int i = 0; i < 16; ++i) stream[i] = out[48 + i] ^ plain[48 + i];
  EXPECT_EQ(ToHex(iv), ToHex(stream));
}

// Adds `n` to a little-endian 128-bit counter (the reference for the tests).
void AddToCounter(std::uint8_t* counter, unsigned n) {
  // Adds from byte 0 upwards and stops once no carry remains; with byte 0 at 0xff and n = 1, byte
  // 0 becomes 0 and 1 is carried into byte 1, and a carry out of byte 15 is dropped, so the
  // counter wraps modulo 2^128.
  unsigned carry = n;
  for (int i = 0; i < 16 && carry != 0; ++i) {
    carry += counter[i];
    counter[i] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
}

// The expected first cipher block for each of the three keys, with the counter below as the first
// counter block.
TEST_P(AesBackendTest, CtrFirstBlockMatchesTheModeExamples) {
  const char* first_blocks[] = {"874d6191b620e3261bef6864990db6ce", "1abc932417521ca24f2b0459fe7e6e0b",
                                "601ec313775789a5b7a7f504bbf3d228"};
  const Bytes plain = Hex(kModePlain);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(kModeKeys[k]);
    const KeySchedule ks = Schedule(Hex(kModeKeys[k]));
    // Starts with byte 0 at 0xf0, so one block leaves 0xf1 there and the other fifteen bytes
    // unchanged.
    Bytes counter = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    Bytes out(16);
    ops().crypt_ctr(ks, counter.data(), plain.data(), out.data(), 1);
    EXPECT_EQ(ToHex(out), first_blocks[k]);
    // Byte 0 is the least significant.
    EXPECT_EQ(ToHex(counter), "f1f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  }
}

TEST_P(AesBackendTest, CtrCountsLittleEndianWithCarryAndWrap) {
  struct Case {
    const char* start;
    std::size_t blocks;
  };
  // Worked example for the second-row start fdff...ff00...: blocks 0 to 2 leave the high half at
  // zero, and block 3 carries through bytes 1 to 7 so byte 8 becomes 01.
  const Case cases[] = {
      {"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", 37}, {"ff000000000000000000000000000000", 3},  // byte 0 carries into byte 1
      {"fdffffffffffffff0000000000000000", 8},   // carry from the low into the high 64 bits
      {"f5ffffffffffffff0700000000000000", 40},  // the same carry inside a 16-block step
      {"ffffffffffffffffffffffffffffffff", 2},   // all 0xFF wraps to zero
      {"f9ffffffffffffffffffffffffffffff", 33},  // the wrap inside a longer run
  };
  const KeySchedule ks = Schedule(Hex(kModeKeys[2]));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " for " + std::to_string(c.blocks));
    Bytes plain(16 * c.blocks);
    // A varying plain text, truncated to a byte, so a wrong key stream byte cannot be hidden by a
    // constant input.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 1);

    // Expected: single-block ECB encryptions of the reference counter.
    Bytes expected(plain.size());
    // A separate reference counter, advanced one block at a time by AddToCounter.
    Bytes ref = Hex(c.start);
    for (std::size_t b = 0; b < c.blocks; ++b) {
      std::uint8_t pad[16];
      // The key stream comes from this back end's single-block ECB, which the known-answer tests
      // check on their own.
      ops().encrypt_ecb(ks, ref.data(), pad, 1);
      for (int i = 0; i < 16; ++i) expected[16 * b + i] = pad[i] ^ plain[16 * b + i];
      AddToCounter(ref.data(), 1);
    }

    Bytes counter = Hex(c.start);
    Bytes out(plain.size());
    ops().crypt_ctr(ks, counter.data(), plain.data(), out.data(), c.blocks);
    EXPECT_EQ(ToHex(out), ToHex(expected));
    // After the call the counter must equal the start plus the number of blocks.
    EXPECT_EQ(ToHex(counter), ToHex(ref));
  }
  // The wrap itself: after all 0xFF comes zero.
  Bytes counter = Hex("ffffffffffffffffffffffffffffffff");
  Bytes block(16);
  // One block from all 0xFF must leave the counter at zero.
  ops().crypt_ctr(ks, counter.data(), block.data(), block.data(), 1);
  EXPECT_EQ(ToHex(counter), std::string(32, '0'));
}

// ---------------------------------------------------------------------------
// Agreement between the back ends on random input

class AesNiTest : public AesBackendTest {};

// Keeps the low 8 bits of each 64-bit draw.
Bytes RandomBytes(std::mt19937_64& rng, std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

TEST_P(AesNiTest, AgreesWithPortableOnRandomInput) {
  // A fixed seed, so a failing trial can be run again with the same data.
  std::mt19937_64 rng(20240611);
  const Mode modes[] = {Mode::kEcb, Mode::kCbc, Mode::kCfb, Mode::kOfb, Mode::kCtr};
  const BackendOps& portable = detail::kPortableOps;
  for (int trial = 0; trial < 60; ++trial) {
    // The key length cycles through 16, 24 and 32 bytes.
    const std::size_t key_len = 16 + 8 * (trial % 3);
    const KeySchedule ks = Schedule(RandomBytes(rng, key_len));
    // Mostly random lengths, with the group and step boundaries among them.
    const std::size_t blocks = trial < 20 ? static_cast<std::size_t>(trial) : rng() % 301;
    const Bytes input = RandomBytes(rng, 16 * blocks);
    Bytes iv = RandomBytes(rng, 16);
    // Every fourth trial sets bytes 0 to 7 to 0xFF and then byte 0 to between 0xd8 and 0xff, so
    // CTR carries into byte 8 within at most 40 blocks; the other modes use the same bytes as an
    // ordinary IV.
    if (trial % 4 == 1) {  // a counter near a carry of the low 64 bits
      for (int i = 0; i < 8; ++i) iv[i] = 0xFF;
      iv[0] = static_cast<std::uint8_t>(0xFF - rng() % 40);
    }
    for (Mode mode : modes) {
      for (bool encrypt : {true, false}) {
        SCOPED_TRACE(std::string(ModeName(mode)) + (encrypt ? " encrypt " : " decrypt ") + std::to_string(key_len) +
                     "-byte key, " + std::to_string(blocks) + " blocks");
        // The portable back end's output and chain are the reference for both directions of every
        // mode.
        Bytes want(input.size());
        Bytes want_iv = iv;
        RunMode(portable, mode, encrypt, ks, want_iv.data(), input.data(), want.data(), blocks);

        Bytes got(input.size());
        Bytes got_iv = iv;
        RunMode(ops(), mode, encrypt, ks, got_iv.data(), input.data(), got.data(), blocks);
        EXPECT_EQ(ToHex(got), ToHex(want));
        EXPECT_EQ(ToHex(got_iv), ToHex(want_iv));

        // In place, in two calls split anywhere: the chain carries over.
        Bytes inplace = input;
        Bytes split_iv = iv;
        // The split point runs from 0 to blocks inclusive, so either call may get zero blocks.
        const std::size_t first = rng() % (blocks + 1);
        RunMode(ops(), mode, encrypt, ks, split_iv.data(), inplace.data(), inplace.data(), first);
        // The second call continues from the chain the first left, so the joined result must equal
        // the single call.
        RunMode(ops(), mode, encrypt, ks, split_iv.data(), inplace.data() + 16 * first, inplace.data() + 16 * first,
                blocks - first);
        EXPECT_EQ(ToHex(inplace), ToHex(want));
        EXPECT_EQ(ToHex(split_iv), ToHex(want_iv));
      }
    }
  }
}

// Only the AES-NI variants; the fixture's SetUp still skips those the processor lacks.
INSTANTIATE_TEST_SUITE_P(Variants, AesNiTest, testing::ValuesIn(kAesNiVariants), OpsName);

// ---------------------------------------------------------------------------
// Interleaved CBC streams

TEST_P(AesBackendTest, CbcManyEqualsOneStreamAtATime) {
  // A fixed seed keeps the keys, IVs and data the same on every run.
  std::mt19937_64 rng(7);
  // Stream lengths in blocks.
  const std::vector<std::size_t> layouts[] = {
      {},
      {5},
      {64, 64, 64, 64},
      {1, 0, 33, 7, 100, 2, 2, 19},
      {40, 3, 0, 0, 17, 250, 9, 1, 31, 64, 5},  // more streams than lanes
  };
  for (const auto& lengths : layouts) {
    for (int key_len : {16, 24, 32}) {
      SCOPED_TRACE(std::to_string(lengths.size()) + " streams, key " + std::to_string(key_len));
      const KeySchedule ks = Schedule(RandomBytes(rng, key_len));
      std::vector<Bytes> inputs, outputs;
      // Each stream carries its own input, output, block count and 16-byte chain.
      std::vector<CbcStream> streams(lengths.size());
      for (std::size_t s = 0; s < streams.size(); ++s) {
        inputs.push_back(RandomBytes(rng, 16 * lengths[s]));
        outputs.emplace_back(inputs.back().size());
      }
      for (std::size_t s = 0; s < streams.size(); ++s) {
        streams[s].in = inputs[s].data();
        // Stream 1 works in place.
        streams[s].out = s == 1 ? inputs[s].data() : outputs[s].data();
        streams[s].blocks = lengths[s];
        const Bytes iv = RandomBytes(rng, 16);
        // The random IV is copied into the stream's chain, which encrypt_cbc_many then updates.
        std::copy(iv.begin(), iv.end(), streams[s].chain);
      }
      // Expected results first (stream 1's input is overwritten below).
      std::vector<Bytes> want(streams.size()), want_chain(streams.size());
      // The expected results come first because the in-place stream overwrites its input;
      // want_chain starts as a copy of the IV and ends as the portable chain.
      for (std::size_t s = 0; s < streams.size(); ++s) {
        want[s].resize(inputs[s].size());
        want_chain[s].assign(streams[s].chain, streams[s].chain + 16);
        detail::kPortableOps.encrypt_cbc(ks, want_chain[s].data(), inputs[s].data(), want[s].data(), lengths[s]);
      }
      // All streams in one call, including the empty list and streams of zero blocks.
      ops().encrypt_cbc_many(ks, streams.data(), streams.size());
      for (std::size_t s = 0; s < streams.size(); ++s) {
        SCOPED_TRACE("stream " + std::to_string(s));
        // Reads through out, which for the in-place stream points into inputs[1].
        EXPECT_EQ(ToHex(streams[s].out, 16 * lengths[s]), ToHex(want[s]));
        EXPECT_EQ(ToHex(streams[s].chain, 16), ToHex(want_chain[s]));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The public interface

TEST(AesDispatch, PrefersAesNiAndSwitchesOnRequest) {
  EXPECT_TRUE(BackendAvailable(Backend::kPortable));
  const bool ni = BackendAvailable(Backend::kAesNi);
  EXPECT_EQ(ni, detail::CpuHasAesNi());
  // With no request made, the active back end is AES-NI when the processor has it and portable
  // otherwise.
  EXPECT_EQ(ActiveBackend(), ni ? Backend::kAesNi : Backend::kPortable);

  const KeySchedule ks = Schedule(Hex(kModeKeys[2]));
  const Bytes plain = Hex(kModePlain);
  for (Backend b : {Backend::kPortable, Backend::kAesNi}) {
    if (!BackendAvailable(b)) {
      // Asking for a back end that is not available is refused.
      EXPECT_FALSE(SetActiveBackend(b));
      continue;
    }
    ASSERT_TRUE(SetActiveBackend(b));
    EXPECT_EQ(ActiveBackend(), b);
    Bytes iv = Hex(kModeIv);
    Bytes data = plain;
    // The public calls go through the active back end; the first block must match the CBC example
    // for the 32-byte key.
    EncryptCbc(ks, iv.data(), data.data(), data.data(), 4);
    EXPECT_EQ(ToHex(data.data(), 16), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    iv = Hex(kModeIv);
    DecryptCbc(ks, iv.data(), data.data(), data.data(), 4);
    EXPECT_EQ(data, plain);
  }
  // Restores the initial choice so later tests in the same process see it; the result is not
  // checked.
  SetActiveBackend(ni ? Backend::kAesNi : Backend::kPortable);
}

// ---------------------------------------------------------------------------
// Agreement with the openssl command line

class TempDir {
 public:
  // mkdtemp replaces the X's in the string's own buffer; if it fails, path_ stays empty, which the
  // test asserts against.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-aes-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // Uses the error_code overload, so removal cannot throw from the destructor; nothing is removed
  // when no folder was made.
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes the bytes in binary mode, replacing any earlier content.
void WriteFile(const std::filesystem::path& p, const Bytes& data) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Reads the whole file through stream iterators; a file that cannot be opened yields no bytes.
Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// system returns 0 only when the shell ran and the command exited with status 0.
bool HaveOpenssl() { return std::system("openssl version >/dev/null 2>&1") == 0; }

// Runs `openssl enc` in CBC mode with AES-256 and no padding.
bool OpensslCbc(bool encrypt, const Bytes& key, const Bytes& iv, const std::filesystem::path& in,
                const std::filesystem::path& out) {
  // Key and IV go in hex; -nopad keeps the output the same length as the whole-block input,
  // matching the back ends, and the paths are single-quoted so spaces in them survive.
  const std::string command = std::string("openssl enc -aes-256-cbc") + (encrypt ? " -e" : " -d") + " -nopad -K " +
                              ToHex(key) + " -iv " + ToHex(iv) + " -in '" + in.string() + "' -out '" + out.string() +
                              "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_P(AesBackendTest, CbcAgreesWithOpenssl) {
  if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  TempDir dir;
  // An empty path means mkdtemp failed.
  ASSERT_FALSE(dir.path().empty());
  std::mt19937_64 rng(99);
  // Fixed short lengths first, then six random ones from 1 to 300 blocks.
  std::vector<std::size_t> lengths = {1, 2, 8, 15, 16, 17};
  for (int i = 0; i < 6; ++i) lengths.push_back(rng() % 300 + 1);
  for (std::size_t blocks : lengths) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const Bytes key = RandomBytes(rng, 32);
    const Bytes iv = RandomBytes(rng, 16);
    const KeySchedule ks = Schedule(key);
    const Bytes data = RandomBytes(rng, 16 * blocks);
    // The same input and output names are reused for every length, each run overwriting them.
    WriteFile(dir.path() / "in", data);

    ASSERT_TRUE(OpensslCbc(true, key, iv, dir.path() / "in", dir.path() / "out"));
    Bytes ours(data.size());
    Bytes chain = iv;
    ops().encrypt_cbc(ks, chain.data(), data.data(), ours.data(), blocks);
    EXPECT_EQ(ToHex(ours), ToHex(ReadFile(dir.path() / "out")));

    // CBC decryption accepts any whole-block input, so the random data serves as cipher text
    // without encrypting it first.
    ASSERT_TRUE(OpensslCbc(false, key, iv, dir.path() / "in", dir.path() / "out"));
    chain = iv;
    ops().decrypt_cbc(ks, chain.data(), data.data(), ours.data(), blocks);
    EXPECT_EQ(ToHex(ours), ToHex(ReadFile(dir.path() / "out")));
  }
}

// Every back end runs the AesBackendTest cases, and each case skips itself on a processor without
// the needed instructions.
INSTANTIATE_TEST_SUITE_P(Backends, AesBackendTest, testing::ValuesIn(kAllOps), OpsName);

}  // namespace
}  // namespace quillet::aes
