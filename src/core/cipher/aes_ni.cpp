// The AES-NI back end on 128-bit registers. Built with -maes -msse4.1 -mpclmul and
// entered only after CpuHasAesNi(); it shares no inline function with baseline
// code (everything here has internal linkage or is one of the ni:: entry points).
//
// Serial modes (CBC and CFB encryption, OFB) are bound by the latency of the
// rounds: the round keys stay in registers and the feedback XOR is folded into the
// last round's key, so a block costs only its AES instructions. Parallel modes
// turn 8 independent blocks per round key; there the keys are read as memory
// operands, so that the register pressure never spills key material to the stack.

#include "cipher/aes_backend.h"
#include "cipher/aes_ni_util.h"

namespace quillet::aes::detail::ni {

namespace {

// Covers blocks [0, blocks) with steps of 8, then at most one each of 4, 2 and 1:
// step.operator()<N>(first) handles blocks [first, first + N).
template <class Step>
inline void InGroups(std::size_t blocks, Step&& step) {
  std::size_t i = 0;
  for (; blocks - i >= 8; i += 8) step.template operator()<8>(i);
  if (blocks - i >= 4) {
    step.template operator()<4>(i);
    i += 4;
  }
  if (blocks - i >= 2) {
    step.template operator()<2>(i);
    i += 2;
  }
  if (blocks - i == 1) step.template operator()<1>(i);
}

template <int N>
inline void LoadBlocks(__m128i (&b)[N], const std::uint8_t* p) {
  QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = Load(p + 16 * j);
}

template <int N>
inline void StoreBlocks(std::uint8_t* p, const __m128i (&b)[N]) {
  QUILLET_UNROLL for (int j = 0; j < N; ++j) Store(p + 16 * j, b[j]);
}

// All rounds but the last on N blocks, keys read from memory.
template <int Nr, int N>
inline void EncryptRounds(RoundKeys rk, __m128i (&b)[N]) {
  const __m128i k0 = Key(rk, 0);
  QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = Xor(b[j], k0);
  QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
    const __m128i k = Key(rk, r);
    QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesenc_si128(b[j], k);
  }
}

template <int Nr, int N>
inline void DecryptRounds(RoundKeys rk, __m128i (&b)[N]) {
  const __m128i k0 = Key(rk, 0);
  QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = Xor(b[j], k0);
  QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
    const __m128i k = Key(rk, r);
    QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesdec_si128(b[j], k);
  }
}

// The inner round keys 1 .. Nr-1 of one schedule, held in registers by the
// serial modes.
template <int Nr>
struct InnerKeys {
  __m128i k[Nr];  // k[0] unused

  explicit InnerKeys(RoundKeys rk) { QUILLET_UNROLL for (int r = 1; r < Nr; ++r) k[r] = Key(rk, r); }
  // Rounds 1 .. Nr-1 of one block that has been whitened with round key 0.
  __m128i Rounds(__m128i x) const {
    QUILLET_UNROLL for (int r = 1; r < Nr; ++r) x = _mm_aesenc_si128(x, k[r]);
    return x;
  }
};

// In the serial modes x is the next cipher input already XORed with round key 0.
// With fold = k[Nr] ^ k[0], aesenclast(x, fold ^ p) is the block's output XOR p,
// whitened for the next block: the feedback XOR costs no latency.

template <int Nr>
void EncryptCbcT(RoundKeys rk, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  const InnerKeys<Nr> keys(rk);
  const __m128i fold = Xor(Key(rk, Nr), Key(rk, 0));
  __m128i x = Xor(Xor(Load(chain), Load(in)), Key(rk, 0));
  for (std::size_t i = 1; i < n; ++i) {
    x = keys.Rounds(x);
    // The ciphertext itself, off the critical path.
    Store(out, _mm_aesenclast_si128(x, Key(Opaque(rk), Nr)));
    out += 16;
    in += 16;
    x = _mm_aesenclast_si128(x, Xor(Load(in), fold));
  }
  const __m128i c = _mm_aesenclast_si128(keys.Rounds(x), Key(rk, Nr));
  Store(out, c);
  Store(chain, c);
}

template <int Nr>
void EncryptCfbT(RoundKeys rk, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  const InnerKeys<Nr> keys(rk);
  const __m128i fold = Xor(Key(rk, Nr), Key(rk, 0));
  __m128i x = Xor(Load(chain), Key(rk, 0));
  for (std::size_t i = 0; i < n; ++i, in += 16, out += 16) {
    x = _mm_aesenclast_si128(keys.Rounds(x), Xor(Load(in), fold));
    Store(out, Xor(x, Key(Opaque(rk), 0)));
  }
  Store(chain, Xor(x, Key(rk, 0)));
}

template <int Nr>
void CryptOfbT(RoundKeys rk, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  const InnerKeys<Nr> keys(rk);
  const __m128i fold = Xor(Key(rk, Nr), Key(rk, 0));
  __m128i x = Xor(Load(chain), Key(rk, 0));
  for (std::size_t i = 0; i < n; ++i, in += 16, out += 16) {
    x = _mm_aesenclast_si128(keys.Rounds(x), fold);
    Store(out, Xor(Xor(x, Load(in)), Key(Opaque(rk), 0)));
  }
  Store(chain, Xor(x, Key(rk, 0)));
}

// One lane of EncryptCbcMany: a stream being worked on.
struct Lane {
  const std::uint8_t* in;
  std::uint8_t* out;
  std::size_t left;
  std::uint8_t* chain;
};

// `steps` blocks of each of N lanes, every round key applied to all lanes at once.
// Kept out of line so that each lane count has the registers to itself.
template <int Nr, int N>
[[gnu::noinline]] void CbcManySteps(RoundKeys rk, Lane* lanes, std::size_t steps) {
  const std::uint8_t* in[N];
  std::uint8_t* out[N];
  __m128i x[N];
  QUILLET_UNROLL for (int j = 0; j < N; ++j) {
    in[j] = lanes[j].in;
    out[j] = lanes[j].out;
    x[j] = Xor(Xor(Load(lanes[j].chain), Load(in[j])), Key(rk, 0));
  }
  for (std::size_t i = 1; i < steps; ++i) {
    const RoundKeys k = Opaque(rk);
    QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
      const __m128i kr = Key(k, r);
      QUILLET_UNROLL for (int j = 0; j < N; ++j) x[j] = _mm_aesenc_si128(x[j], kr);
    }
    const __m128i k0 = Key(k, 0);
    const __m128i klast = Key(k, Nr);
    QUILLET_UNROLL for (int j = 0; j < N; ++j) {
      const __m128i t = Xor(Load(in[j] + 16 * i), k0);
      const __m128i next = _mm_aesenclast_si128(x[j], Xor(t, klast));
      Store(out[j] + 16 * (i - 1), Xor(next, t));
      x[j] = next;
    }
  }
  const RoundKeys k = Opaque(rk);
  QUILLET_UNROLL for (int r = 1; r < Nr; ++r) {
    const __m128i kr = Key(k, r);
    QUILLET_UNROLL for (int j = 0; j < N; ++j) x[j] = _mm_aesenc_si128(x[j], kr);
  }
  const __m128i klast = Key(k, Nr);
  QUILLET_UNROLL for (int j = 0; j < N; ++j) {
    const __m128i c = _mm_aesenclast_si128(x[j], klast);
    Store(out[j] + 16 * (steps - 1), c);
    Store(lanes[j].chain, c);
    lanes[j].in += 16 * steps;
    lanes[j].out += 16 * steps;
    lanes[j].left -= steps;
  }
}

template <int Nr>
void EncryptCbcManyT(RoundKeys rk, CbcStream* streams, std::size_t count) {
  constexpr int kLanes = 8;
  Lane lanes[kLanes];
  int active = 0;
  std::size_t next = 0;
  for (;;) {
    while (active < kLanes && next < count) {
      CbcStream& s = streams[next++];
      if (s.blocks != 0) lanes[active++] = Lane{s.in, s.out, s.blocks, s.chain};
    }
    if (active == 0) return;
    std::size_t steps = lanes[0].left;
    for (int j = 1; j < active; ++j) steps = lanes[j].left < steps ? lanes[j].left : steps;
    switch (active) {
      case 1:
        CbcManySteps<Nr, 1>(rk, lanes, steps);
        break;
      case 2:
        CbcManySteps<Nr, 2>(rk, lanes, steps);
        break;
      case 3:
        CbcManySteps<Nr, 3>(rk, lanes, steps);
        break;
      case 4:
        CbcManySteps<Nr, 4>(rk, lanes, steps);
        break;
      case 5:
        CbcManySteps<Nr, 5>(rk, lanes, steps);
        break;
      case 6:
        CbcManySteps<Nr, 6>(rk, lanes, steps);
        break;
      case 7:
        CbcManySteps<Nr, 7>(rk, lanes, steps);
        break;
      default:
        CbcManySteps<Nr, 8>(rk, lanes, steps);
        break;
    }
    int kept = 0;
    for (int j = 0; j < active; ++j) {
      if (lanes[j].left != 0) lanes[kept++] = lanes[j];
    }
    active = kept;
  }
}

}  // namespace

void EncryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() {
    InGroups(blocks, [&]<int N>(std::size_t first) {
      const RoundKeys rk = Opaque(ks.enc);
      __m128i b[N];
      LoadBlocks(b, in + 16 * first);
      EncryptRounds<Nr>(rk, b);
      const __m128i k = Key(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesenclast_si128(b[j], k);
      StoreBlocks(out + 16 * first, b);
    });
  });
}

void DecryptEcb(const KeySchedule& ks, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() {
    InGroups(blocks, [&]<int N>(std::size_t first) {
      const RoundKeys rk = Opaque(ks.dec);
      __m128i b[N];
      LoadBlocks(b, in + 16 * first);
      DecryptRounds<Nr>(rk, b);
      const __m128i k = Key(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesdeclast_si128(b[j], k);
      StoreBlocks(out + 16 * first, b);
    });
  });
}

void EncryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  if (blocks == 0) return;
  WithRounds(ks.rounds, [&]<int Nr>() { EncryptCbcT<Nr>(ks.enc, chain, in, out, blocks); });
}

void DecryptCbc(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() {
    __m128i iv = Load(chain);
    InGroups(blocks, [&]<int N>(std::size_t first) {
      const RoundKeys rk = Opaque(ks.dec);
      const std::uint8_t* src = in + 16 * first;
      __m128i b[N];
      LoadBlocks(b, src);
      DecryptRounds<Nr>(rk, b);
      // The XOR with the previous ciphertext rides on the last round key. All
      // loads of ciphertext come before the stores, so in == out is safe.
      const __m128i k = Key(rk, Nr);
      b[0] = _mm_aesdeclast_si128(b[0], Xor(k, iv));
      QUILLET_UNROLL for (int j = 1; j < N; ++j) b[j] = _mm_aesdeclast_si128(b[j], Xor(k, Load(src + 16 * (j - 1))));
      iv = Load(src + 16 * (N - 1));
      StoreBlocks(out + 16 * first, b);
    });
    Store(chain, iv);
  });
}

void EncryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() { EncryptCfbT<Nr>(ks.enc, chain, in, out, blocks); });
}

void DecryptCfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() {
    __m128i iv = Load(chain);
    InGroups(blocks, [&]<int N>(std::size_t first) {
      const RoundKeys rk = Opaque(ks.enc);
      const std::uint8_t* src = in + 16 * first;
      __m128i b[N];
      b[0] = iv;
      QUILLET_UNROLL for (int j = 1; j < N; ++j) b[j] = Load(src + 16 * (j - 1));
      EncryptRounds<Nr>(rk, b);
      const __m128i k = Key(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesenclast_si128(b[j], Xor(k, Load(src + 16 * j)));
      iv = Load(src + 16 * (N - 1));
      StoreBlocks(out + 16 * first, b);
    });
    Store(chain, iv);
  });
}

void CryptOfb(const KeySchedule& ks, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  WithRounds(ks.rounds, [&]<int Nr>() { CryptOfbT<Nr>(ks.enc, chain, in, out, blocks); });
}

void CryptCtr(const KeySchedule& ks, std::uint8_t* counter, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blocks) {
  using u128 = unsigned __int128;
  const __m128i initial = Load(counter);
  u128 ctr = (u128{static_cast<std::uint64_t>(_mm_extract_epi64(initial, 1))} << 64) |
             static_cast<std::uint64_t>(_mm_cvtsi128_si64(initial));
  WithRounds(ks.rounds, [&]<int Nr>() {
    InGroups(blocks, [&]<int N>(std::size_t first) {
      const RoundKeys rk = Opaque(ks.enc);
      const auto lo = static_cast<std::uint64_t>(ctr);
      const auto hi = static_cast<std::uint64_t>(ctr >> 64);
      __m128i b[N];
      if (lo <= ~std::uint64_t{0} - (N - 1)) {
        // No carry out of the low half within this group.
        const __m128i base = _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
        QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_add_epi64(base, _mm_set_epi64x(0, j));
      } else {
        QUILLET_UNROLL for (int j = 0; j < N; ++j) {
          const u128 c = ctr + static_cast<unsigned>(j);
          b[j] = _mm_set_epi64x(static_cast<long long>(c >> 64), static_cast<long long>(c));
        }
      }
      ctr += N;
      const std::uint8_t* src = in + 16 * first;
      EncryptRounds<Nr>(rk, b);
      const __m128i k = Key(rk, Nr);
      QUILLET_UNROLL for (int j = 0; j < N; ++j) b[j] = _mm_aesenclast_si128(b[j], Xor(k, Load(src + 16 * j)));
      StoreBlocks(out + 16 * first, b);
    });
  });
  Store(counter, _mm_set_epi64x(static_cast<long long>(ctr >> 64), static_cast<long long>(ctr)));
}

void EncryptCbcMany(const KeySchedule& ks, CbcStream* streams, std::size_t count) {
  WithRounds(ks.rounds, [&]<int Nr>() { EncryptCbcManyT<Nr>(ks.enc, streams, count); });
}

}  // namespace quillet::aes::detail::ni

namespace quillet::aes::detail {

const BackendOps kAesNiOps = {
    "aesni",        ni::EncryptEcb, ni::DecryptEcb, ni::EncryptCbc, ni::DecryptCbc,
    ni::EncryptCfb, ni::DecryptCfb, ni::CryptOfb,   ni::CryptCtr,   ni::EncryptCbcMany,
};

}  // namespace quillet::aes::detail
