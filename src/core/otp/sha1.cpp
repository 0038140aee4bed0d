/*
 * Computes SHA-1 and HMAC-SHA1 over byte buffers. Sha1State gathers input into 64-byte blocks and
 * compresses each full block into its five-word state. Finish then pads, appends the bit length
 * and reads the state out big-endian. HmacSha1 runs two states, inner then outer, over pads
 * derived from the key. Each buffer that held key material or intermediate state is wiped before
 * it goes out of scope.
 */
#include "otp/sha1.h"

#include <algorithm>
#include <cstring>

#include "secure/wipe.h"

namespace quillet::otp {
namespace {

constexpr std::size_t kBlock = 64;

std::uint32_t Rotl(std::uint32_t x, int n) noexcept { return (x << n) | (x >> (32 - n)); }

class Sha1State {
 public:
  Sha1State() noexcept = default;
  ~Sha1State() {
    SecureWipe(block_, sizeof block_);
    SecureWipe(h_, sizeof h_);
  }
  Sha1State(const Sha1State&) = delete;
  Sha1State& operator=(const Sha1State&) = delete;

  // Fills a partial block first, then compresses whole blocks straight from the input. With used_
  // 50 and n 100, 14 bytes complete the block, one 64-byte block is compressed from p, and 22
  // bytes are kept.
  void Update(const std::uint8_t* p, std::size_t n) noexcept {
    total_ += n;
    if (used_ != 0) {
      const std::size_t take = std::min(n, kBlock - used_);
      std::memcpy(block_ + used_, p, take);
      used_ += take;
      p += take;
      n -= take;
      if (used_ < kBlock) return;
      Compress(block_);
      used_ = 0;
    }
    for (; n >= kBlock; p += kBlock, n -= kBlock) Compress(p);
    if (n != 0) std::memcpy(block_, p, n);
    used_ = n;
  }

  Sha1Digest Finish() noexcept {
    // The length is taken before padding because the Update calls below also add to total_.
    const std::uint64_t bits = total_ * 8;
    static constexpr std::uint8_t kPad[kBlock] = {0x80};
    // Padding brings used_ to 56 so that the 8 length bytes close a block. With used_ 10 the pad
    // is 46 bytes; with used_ 60 it is 60 bytes, which end at 56 in the next block. The first pad
    // byte is 0x80 and the rest are zero.
    Update(kPad, used_ < 56 ? 56 - used_ : 120 - used_);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Update(length, sizeof length);
    Sha1Digest out{};
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 4; ++j)
        out[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    }
    return out;
  }

 private:
  void Compress(const std::uint8_t* p) noexcept {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
      w[t] = static_cast<std::uint32_t>(p[4 * t]) << 24 | static_cast<std::uint32_t>(p[4 * t + 1]) << 16 |
             static_cast<std::uint32_t>(p[4 * t + 2]) << 8 | p[4 * t + 3];
    }
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const std::uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rotl(b, 30);
      b = a;
      a = temp;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    SecureWipe(w, sizeof w);
  }

  std::uint32_t h_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::uint8_t block_[kBlock] = {};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace

Sha1Digest Sha1(const void* data, std::size_t size) noexcept {
  Sha1State state;
  state.Update(static_cast<const std::uint8_t*>(data), size);
  return state.Finish();
}

Sha1Digest HmacSha1(const void* key, std::size_t keySize, const void* message, std::size_t messageSize) noexcept {
  std::uint8_t k[kBlock] = {};
  // A key longer than a block is replaced by its 20-byte digest; shorter keys are copied, and the
  // rest of k stays zero.
  if (keySize > kBlock) {
    Sha1Digest hashed = Sha1(key, keySize);
    std::memcpy(k, hashed.data(), hashed.size());
    SecureWipe(hashed.data(), hashed.size());
  } else if (keySize != 0) {
    std::memcpy(k, key, keySize);
  }
  std::uint8_t pad[kBlock];
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = static_cast<std::uint8_t>(k[i] ^ 0x36);
  // The inner hash covers the key XOR 0x36 pad and then the message; the outer hash covers the key
  // XOR 0x5C pad and then this inner digest.
  Sha1Digest inner;
  {
    Sha1State state;
    state.Update(pad, kBlock);
    state.Update(static_cast<const std::uint8_t*>(message), messageSize);
    inner = state.Finish();
  }
  for (std::size_t i = 0; i < kBlock; ++i) pad[i] = static_cast<std::uint8_t>(k[i] ^ 0x5C);
  Sha1State state;
  state.Update(pad, kBlock);
  state.Update(inner.data(), inner.size());
  SecureWipe(k, sizeof k);
  SecureWipe(pad, sizeof pad);
  SecureWipe(inner.data(), inner.size());
  return state.Finish();
}

}  // namespace quillet::otp
