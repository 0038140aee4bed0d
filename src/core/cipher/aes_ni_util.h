#pragma once
// Helpers shared by the AES-NI sources (aes_ni.cpp, aes_vaes.cpp) only. Everything
// here has internal linkage, so that each source keeps its own copy compiled for
// its own instruction set.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "cipher/aes.h"

#define QUILLET_UNROLL _Pragma("GCC unroll 16")

namespace quillet::aes::detail {
namespace {

using RoundKeys = const std::uint8_t (*)[kBlockSize];

inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Key(RoundKeys rk, int r) { return _mm_load_si128(reinterpret_cast<const __m128i*>(rk[r])); }
inline __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }

// Hides where the schedule is from the optimiser, so that round keys read through
// the result are read where they are used and not hoisted out of the loop.
inline RoundKeys Opaque(RoundKeys rk) {
  asm("" : "+r"(rk));
  return rk;
}

// Calls f.operator()<Nr>() for the schedule's number of rounds.
template <class F>
inline void WithRounds(int rounds, F&& f) {
  switch (rounds) {
    case 10:
      f.template operator()<10>();
      break;
    case 12:
      f.template operator()<12>();
      break;
    default:
      f.template operator()<14>();
      break;
  }
}

}  // namespace
}  // namespace quillet::aes::detail
