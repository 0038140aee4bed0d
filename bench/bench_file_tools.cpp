// The file tool's ways of moving chunks (plain positioned reads and writes, or a
// view mapped for each piece) and thread counts, on a 256 MiB file in the page
// cache; and MD5 over memory. bench/file_tools.sh compares the programs with their
// peers; this shows why the tool reads and writes the way it does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/file_crypt.h"
#include "tools/md5.h"

namespace {

using namespace quillet::tools;

constexpr std::int64_t kFileBytes = std::int64_t{256} << 20;

// A plain file and its cipher file in a folder of their own, removed at exit.
struct Files {
  std::string folder;
  std::string plain;
  std::string cipher;
  std::string out;

  Files() {
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/quillet-bench-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    plain = folder + "/plain";
    cipher = folder + "/cipher";
    out = folder + "/out";
    std::vector<char> block(1 << 20);
    std::mt19937_64 rng(3);
    std::ofstream file(plain, std::ios::binary);
    for (std::int64_t written = 0; written < kFileBytes; written += static_cast<std::int64_t>(block.size())) {
      for (char& c : block) c = static_cast<char>(rng());
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    file.close();
    if (EncryptFileMapped("bench", plain, cipher) != kCryptOk) std::abort();
  }
  ~Files() {
    std::remove(plain.c_str());
    std::remove(cipher.c_str());
    std::remove(out.c_str());
    ::rmdir(folder.c_str());
  }
};

Files& Shared() {
  static Files files;
  return files;
}

FileCryptOptions OptionsOf(const benchmark::State& state) {
  return {state.range(0) != 0 ? FileAccess::kMapped : FileAccess::kReadWrite, static_cast<unsigned>(state.range(1))};
}

void BM_EncryptFile(benchmark::State& state) {
  Files& files = Shared();
  for (auto _ : state) {
    std::remove(files.out.c_str());
    if (EncryptFileMapped("bench", files.plain, files.out, OptionsOf(state)) != kCryptOk)
      state.SkipWithError("encryption failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_DecryptFile(benchmark::State& state) {
  Files& files = Shared();
  for (auto _ : state) {
    std::remove(files.out.c_str());
    if (DecryptFileMapped("bench", files.cipher, files.out, OptionsOf(state)) != kCryptOk)
      state.SkipWithError("decryption failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_Md5(benchmark::State& state) {
  std::vector<char> buffer(std::size_t{64} << 20, 'q');
  for (auto _ : state) benchmark::DoNotOptimize(Md5Of(std::string_view(buffer.data(), buffer.size())));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer.size()));
}

// Arguments: mapped (0 or 1), threads.
#define QUILLET_FILE_ARGS ArgNames({"mapped", "threads"})->Args({0, 1})->Args({0, 2})->Args({1, 1})->Args({1, 2})
BENCHMARK(BM_EncryptFile)->QUILLET_FILE_ARGS->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecryptFile)->QUILLET_FILE_ARGS->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
