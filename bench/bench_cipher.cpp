// Throughput of AES-256 CBC over a 64 MiB buffer, for each back end, and of
// interleaved CBC encryption of several streams. bench/run.sh sets these
// figures beside openssl's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_backend.h"

namespace {

using namespace quillet::aes;

constexpr std::size_t kBufferBytes = std::size_t{64} << 20;
constexpr std::size_t kBlocks = kBufferBytes / kBlockSize;

// What a benchmark runs: a back end of the public interface, or (for the AES-NI
// code on 128-bit registers only, which the public interface picks only when the
// processor lacks VAES) one implementation called directly.
struct Variant {
  Backend backend;
  const detail::BackendOps* direct;  // null: through the public interface
};

const Variant kPortable{Backend::kPortable, nullptr};
const Variant kAesNi{Backend::kAesNi, nullptr};
const Variant kAesNi128{Backend::kAesNi, &detail::kAesNiOps};

struct Setup {
  KeySchedule ks;
  std::vector<std::uint8_t> buffer;
  std::uint8_t iv[kBlockSize];

  Setup() : buffer(kBufferBytes) {
    std::mt19937_64 rng(1);
    std::uint8_t key[32];
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    ExpandKey(key, sizeof key, ks);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
    for (auto& b : iv) b = static_cast<std::uint8_t>(rng());
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

// Makes the variant's back end active; false (with the benchmark skipped) when
// the processor cannot run it.
bool Select(benchmark::State& state, const Variant& v) {
  if (!SetActiveBackend(v.backend)) {
    state.SkipWithError("back end not supported by this processor");
    return false;
  }
  return true;
}

// One CBC pass over the whole buffer per iteration, through the public function
// `pass`, or through the variant's own table entry `directPass` when it has one.
void RunCbc(benchmark::State& state, const Variant& v, detail::ChainFn pass,
            detail::ChainFn detail::BackendOps::*directPass) {
  if (!Select(state, v)) return;
  Setup& s = Shared();
  const detail::ChainFn run = v.direct != nullptr ? v.direct->*directPass : pass;
  std::uint8_t chain[kBlockSize];
  for (auto _ : state) {
    std::copy(std::begin(s.iv), std::end(s.iv), chain);
    run(s.ks, chain, s.buffer.data(), s.buffer.data(), kBlocks);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferBytes));
}

void BM_CbcEncrypt(benchmark::State& state, Variant v) {
  RunCbc(state, v, EncryptCbc, &detail::BackendOps::encrypt_cbc);
}

void BM_CbcDecrypt(benchmark::State& state, Variant v) {
  RunCbc(state, v, DecryptCbc, &detail::BackendOps::decrypt_cbc);
}

// The buffer split into `streams` equal streams, encrypted side by side.
void BM_CbcMany(benchmark::State& state, Variant v, int streams) {
  if (!Select(state, v)) return;
  Setup& s = Shared();
  const std::size_t per_stream = kBlocks / static_cast<std::size_t>(streams);
  std::vector<CbcStream> list(static_cast<std::size_t>(streams));
  for (auto _ : state) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i].in = list[i].out = s.buffer.data() + i * per_stream * kBlockSize;
      list[i].blocks = per_stream;
      std::copy(std::begin(s.iv), std::end(s.iv), list[i].chain);
    }
    EncryptCbcMany(s.ks, list.data(), list.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * per_stream * list.size() * kBlockSize));
}

}  // namespace

BENCHMARK_CAPTURE(BM_CbcEncrypt, portable, kPortable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcEncrypt, aesni, kAesNi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcDecrypt, portable, kPortable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcDecrypt, aesni, kAesNi)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcDecrypt, aesni_128, kAesNi128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcMany, portable_4, kPortable, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcMany, portable_8, kPortable, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcMany, aesni_4, kAesNi, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CbcMany, aesni_8, kAesNi, 8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
