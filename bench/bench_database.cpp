// Saving and loading databases of 1 000, 10 000 and 100 000 accounts: the plain image
// alone (build and walk), the file (with encryption and the flushed write), and the
// model's save and open (with the conversions between the lists and the nodes).
// Bytes processed are the plain image's, so MB/s compare across sizes; bench/run.sh
// prints the time per account, which should not grow with the size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>

#include "bench_lists.h"
#include "database/password_database.h"
#include "database/psw_image.h"
#include "database/psw_nodes.h"
#include "database/psw_serializer.h"
#include "bench_lists.h"

namespace {

using namespace quillet;

using bench::kKey;
using bench::MakeLists;

// A file in a fresh folder, removed at the end.
class TempFile {
 public:
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillet-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~TempFile() { std::filesystem::remove_all(folder_); }
  std::string path() const { return (folder_ / "bench.psw").string(); }

 private:
  std::filesystem::path folder_;
};

std::size_t ImageLength(const PswCategoryNode* first) {
  psw_image::ImageBuffer image;
  psw_image::Build(first, image);
  return image.length();
}

void Report(benchmark::State& state, std::size_t imageLength) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(imageLength));
  state.counters["accounts"] = static_cast<double>(state.range(0));
  state.counters["image_bytes"] = static_cast<double>(imageLength);
}

void BM_BuildImage(benchmark::State& state) {
  const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    psw_image::ImageBuffer image;
    psw_image::Build(chain.get(), image);
    benchmark::DoNotOptimize(image.data());
  }
  Report(state, ImageLength(chain.get()));
}

void BM_ReadImage(benchmark::State& state) {
  const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
  psw_image::ImageBuffer image;
  psw_image::Build(chain.get(), image);
  const std::size_t length = image.length();
  for (auto _ : state) {
    NodeChain read;
    if (psw_image::Read(image.data(), length, read) != psw_image::kOk) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read.get());
  }
  Report(state, length);
}

void BM_SaveFile(benchmark::State& state) {
  const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
  TempFile file;
  for (auto _ : state) {
    if (CPswSerializer::Save(kKey, file.path(), chain.get()) != CPswSerializer::kOk) state.SkipWithError("save failed");
  }
  Report(state, ImageLength(chain.get()));
}

void BM_LoadFile(benchmark::State& state) {
  const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
  TempFile file;
  CPswSerializer::Save(kKey, file.path(), chain.get());
  for (auto _ : state) {
    NodeChain read;
    if (CPswSerializer::Load(kKey, file.path(), read) != CPswSerializer::kOk) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(read.get());
  }
  Report(state, ImageLength(chain.get()));
}

// The model: lists to nodes to file, and file to nodes to lists.
void BM_ModelSave(benchmark::State& state) {
  TempFile file;
  PswDatabase db;
  db.Create(file.path(), SecureString(kKey));
  {
    const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
    CPswSerializer::Save(kKey, file.path(), chain.get());
  }
  if (db.Open(file.path(), SecureString(kKey)) != 0) state.SkipWithError("open failed");
  for (auto _ : state) {
    if (db.SaveDatabase() != 0) state.SkipWithError("save failed");
  }
  Report(state, ImageLength(MakeNodeChain(db.Categories()).get()));
}

void BM_ModelOpen(benchmark::State& state) {
  TempFile file;
  const NodeChain chain = MakeNodeChain(MakeLists(static_cast<int>(state.range(0))));
  CPswSerializer::Save(kKey, file.path(), chain.get());
  for (auto _ : state) {
    PswDatabase db;
    if (db.Open(file.path(), SecureString(kKey)) != 0) state.SkipWithError("open failed");
    benchmark::DoNotOptimize(db.Categories().size());
  }
  Report(state, ImageLength(chain.get()));
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

}  // namespace

BENCHMARK(BM_BuildImage)->Apply(Sizes);
BENCHMARK(BM_ReadImage)->Apply(Sizes);
BENCHMARK(BM_SaveFile)->Apply(Sizes);
BENCHMARK(BM_LoadFile)->Apply(Sizes);
BENCHMARK(BM_ModelSave)->Apply(Sizes);
BENCHMARK(BM_ModelOpen)->Apply(Sizes);

BENCHMARK_MAIN();
