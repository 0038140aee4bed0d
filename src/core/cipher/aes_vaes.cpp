// The wide variant of the AES-NI back end: ECB, CBC and CFB decryption and CTR
// turn 16 blocks per step, two per VAES instruction on 256-bit registers. Built
// with -mavx2 -mvaes on top of the AES-NI flags and entered only after
// CpuHasAesNi() and CpuHasVaes(). Blocks left over after the 16-block steps, and
// the serial modes, go to the 128-bit code in aes_ni.cpp.

#include "cipher/aes_backend.h"
#include "cipher/aes_ni_util.h"

namespace quillet::aes::detail {

namespace {

constexpr std::size_t kStep = 16;  // blocks per step
constexpr int kPairs = 8;          // 256-bit registers per step

using Pairs = __m256i[kPairs];

inline __m256i Load2(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store2(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Round key r in both halves.
inline __m256i Key2(RoundKeys rk, int r) { return _mm256_broadcastsi128_si256(Key(rk, r)); }
inline __m256i Xor2(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }

inline void LoadPairs(Pairs& b, const std::uint8_t* p) {
  QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = Load2(p + 32 * j);
}

inline void StorePairs(std::uint8_t* p, const Pairs& b) {
  QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) Store2(p + 32 * j, b[j]);
}

// All rounds but the last, keys read from memory.
template <int Nr>
inline void EncryptRounds2(RoundKeys rk, Pairs& b) {
  const __m256i k0 = Key2(rk, 0);
  QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = Xor2(b[j], k0);
  QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
    const __m256i k = Key2(rk, r);
    QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = _mm256_aesenc_epi128(b[j], k);
  }
}

template <int Nr>
inline void DecryptRounds2(RoundKeys rk, Pairs& b) {
  const __m256i k0 = Key2(rk, 0);
  QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = Xor2(b[j], k0);
  QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
    const __m256i k = Key2(rk, r);
    QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = _mm256_aesdec_epi128(b[j], k);
  }
}

void EncryptEcbWide(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  const std::size_t bulk = blocks / kStep * kStep;
  WithRounds(ks.rounds, [&]<int Nr>() {
    for (std::size_t i = 0; i < bulk; i += kStep) {
      const RoundKeys rk = Opaque(ks.enc);
      Pairs b;
      LoadPairs(b, in + 16 * i);
      EncryptRounds2<Nr>(rk, b);
      const __m256i k = Key2(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = _mm256_aesenclast_epi128(b[j], k);
      StorePairs(out + 16 * i, b);
    }
  });
  ni::EncryptEcb(ks, in + 16 * bulk, out + 16 * bulk, blocks - bulk);
}

void DecryptEcbWide(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  const std::size_t bulk = blocks / kStep * kStep;
  WithRounds(ks.rounds, [&]<int Nr>() {
    for (std::size_t i = 0; i < bulk; i += kStep) {
      const RoundKeys rk = Opaque(ks.dec);
      Pairs b;
      LoadPairs(b, in + 16 * i);
      DecryptRounds2<Nr>(rk, b);
      const __m256i k = Key2(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = _mm256_aesdeclast_epi128(b[j], k);
      StorePairs(out + 16 * i, b);
    }
  });
  ni::DecryptEcb(ks, in + 16 * bulk, out + 16 * bulk, blocks - bulk);
}

// The ciphertext blocks preceding the 16 blocks at src, in pairs: the chaining
// value, then src's blocks 0 .. 14.
inline void LoadPrevious(Pairs& b, __m128i iv, const std::uint8_t* src) {
  b[0] = _mm256_inserti128_si256(_mm256_castsi128_si256(iv), Load(src), 1);
  QUILLET_UNROLL for (int j = 1; j < kPairs; ++j) b[j] = Load2(src + 32 * j - 16);
}

void DecryptCbcWide(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks) {
  const std::size_t bulk = blocks / kStep * kStep;
  if (bulk != 0) {
    WithRounds(ks.rounds, [&]<int Nr>() {
      __m128i iv = Load(chain);
      for (std::size_t i = 0; i < bulk; i += kStep) {
        const RoundKeys rk = Opaque(ks.dec);
        const std::uint8_t* src = in + 16 * i;
        Pairs b;
        LoadPairs(b, src);
        DecryptRounds2<Nr>(rk, b);
        // The XOR with the previous ciphertext rides on the last round key; every
        // load of ciphertext comes before the stores, so in == out is safe.
        Pairs prev;
        LoadPrevious(prev, iv, src);
        const __m256i k = Key2(rk, Nr);
        QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) b[j] = _mm256_aesdeclast_epi128(b[j], Xor2(k, prev[j]));
        iv = Load(src + 16 * (kStep - 1));
        StorePairs(out + 16 * i, b);
      }
      Store(chain, iv);
    });
  }
  ni::DecryptCbc(ks, chain, in + 16 * bulk, out + 16 * bulk, blocks - bulk);
}

void DecryptCfbWide(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t blocks) {
  const std::size_t bulk = blocks / kStep * kStep;
  if (bulk != 0) {
    WithRounds(ks.rounds, [&]<int Nr>() {
      __m128i iv = Load(chain);
      for (std::size_t i = 0; i < bulk; i += kStep) {
        const RoundKeys rk = Opaque(ks.enc);
        const std::uint8_t* src = in + 16 * i;
        Pairs b;
        LoadPrevious(b, iv, src);
        EncryptRounds2<Nr>(rk, b);
        const __m256i k = Key2(rk, Nr);
        QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) {
          b[j] = _mm256_aesenclast_epi128(b[j], Xor2(k, Load2(src + 32 * j)));
        }
        iv = Load(src + 16 * (kStep - 1));
        StorePairs(out + 16 * i, b);
      }
      Store(chain, iv);
    });
  }
  ni::DecryptCfb(ks, chain, in + 16 * bulk, out + 16 * bulk, blocks - bulk);
}

void CryptCtrWide(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
                  std::size_t blocks) {
  const std::size_t bulk = blocks / kStep * kStep;
  WithRounds(ks.rounds, [&]<int Nr>() {
    for (std::size_t i = 0; i < bulk; i += kStep) {
      const __m128i c = Load(counter);
      if (static_cast<std::uint64_t>(_mm_cvtsi128_si64(c)) > ~std::uint64_t{0} - kStep) {
        // The low half carries within this step: leave it to the 128-bit code.
        ni::CryptCtr(ks, counter, in + 16 * i, out + 16 * i, kStep);
        continue;
      }
      const RoundKeys rk = Opaque(ks.enc);
      const __m256i base = _mm256_broadcastsi128_si256(c);
      Pairs b;
      QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) {
        b[j] = _mm256_add_epi64(base, _mm256_set_epi64x(0, 2 * j + 1, 0, 2 * j));
      }
      EncryptRounds2<Nr>(rk, b);
      const std::uint8_t* src = in + 16 * i;
      const __m256i k = Key2(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < kPairs; ++j) {
        b[j] = _mm256_aesenclast_epi128(b[j], Xor2(k, Load2(src + 32 * j)));
      }
      StorePairs(out + 16 * i, b);
      Store(counter, _mm_add_epi64(c, _mm_set_epi64x(0, kStep)));
    }
  });
  ni::CryptCtr(ks, counter, in + 16 * bulk, out + 16 * bulk, blocks - bulk);
}

}  // namespace

const BackendOps kAesNiWideOps = {
    "aesni-vaes",   EncryptEcbWide, DecryptEcbWide, ni::EncryptCbc, DecryptCbcWide,
    ni::EncryptCfb, DecryptCfbWide, ni::CryptOfb,   CryptCtrWide,   ni::EncryptCbcMany,
};

}  // namespace quillet::aes::detail
