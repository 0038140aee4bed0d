#pragma once
// The AES substitution boxes and round tables, computed by the compiler from the
// field arithmetic rather than typed in. Used by the key schedule and the portable
// back end only: the AES-NI sources must not include this header, so that no
// function compiled for wider instruction sets is shared with baseline code.

#include <array>
#include <cstdint>

namespace quillet::aes::detail {

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Xtime(std::uint8_t a) {
  return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) != 0 ? 0x1B : 0x00));
}

constexpr std::uint8_t GfMul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  while (b != 0) {
    if ((b & 1) != 0) product ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return product;
}

struct SBoxes {
  std::array<std::uint8_t, 256> forward{};
  std::array<std::uint8_t, 256> inverse{};
};

constexpr SBoxes MakeSBoxes() {
  SBoxes boxes;
  for (int x = 0; x < 256; ++x) {
    // The multiplicative inverse is x^254 (0 maps to 0).
    std::uint8_t inv = 0;
    if (x != 0) {
      std::uint8_t base = static_cast<std::uint8_t>(x);
      inv = 1;
      for (int e = 254; e != 0; e >>= 1) {
        if ((e & 1) != 0) inv = GfMul(inv, base);
        base = GfMul(base, base);
      }
    }
    auto rotl = [](std::uint8_t v, int n) { return static_cast<std::uint8_t>((v << n) | (v >> (8 - n))); };
    const auto s = static_cast<std::uint8_t>(inv ^ rotl(inv, 1) ^ rotl(inv, 2) ^ rotl(inv, 3) ^ rotl(inv, 4) ^ 0x63);
    boxes.forward[x] = s;
    boxes.inverse[s] = static_cast<std::uint8_t>(x);
  }
  return boxes;
}

inline constexpr SBoxes kSBoxes = MakeSBoxes();

// Round tables for a state held as four little-endian column words (byte r of a
// word is row r). Table j serves row j: it applies the S-box and that row's
// column of the (inverse) MixColumns matrix, already rotated into place.
struct RoundTables {
  std::array<std::array<std::uint32_t, 256>, 4> enc{};
  std::array<std::array<std::uint32_t, 256>, 4> dec{};
};

constexpr std::uint32_t Rotl32(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

constexpr std::uint32_t Pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return std::uint32_t{b0} | (std::uint32_t{b1} << 8) | (std::uint32_t{b2} << 16) | (std::uint32_t{b3} << 24);
}

constexpr RoundTables MakeRoundTables() {
  RoundTables t;
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = kSBoxes.forward[x];
    const std::uint8_t si = kSBoxes.inverse[x];
    const std::uint32_t e = Pack(GfMul(s, 2), s, s, GfMul(s, 3));
    const std::uint32_t d = Pack(GfMul(si, 14), GfMul(si, 9), GfMul(si, 13), GfMul(si, 11));
    for (int row = 0; row < 4; ++row) {
      t.enc[row][x] = row == 0 ? e : Rotl32(e, 8 * row);
      t.dec[row][x] = row == 0 ? d : Rotl32(d, 8 * row);
    }
  }
  return t;
}

inline constexpr RoundTables kRoundTables = MakeRoundTables();

}  // namespace quillet::aes::detail
