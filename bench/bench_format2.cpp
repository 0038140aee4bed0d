// The two database formats side by side (bench/run.sh, section format2):
//   guesses    what one password guess costs an attacker with the file, on one core:
//              the first format's key set-up and two blocks, the second's derivation
//   open N     opening N accounts in each format, and the second's derivation alone
//   peak FORMAT N
//              the peak memory of a process that opens N accounts in that format
//              (run once per process: the peak is the process's own)
// Figures go to standard output as "name value" lines, for the script to compare.
// Times are the process's CPU time (user and system), so that other work on the
// machine does not count against either format.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_lists.h"
#include "cipher/block_cipher.h"
#include "database/password_database.h"
#include "database/psw_serializer.h"
#include "database/vault_file.h"

namespace {

using namespace quillet;
// The process's CPU time, as a clock.
struct Clock {
  using time_point = double;
  static double now() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
};

double Seconds(Clock::time_point since) { return Clock::now() - since; }

template <class F>
double Median(int rounds, F f) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(Seconds(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string Folder() {
  const auto dir = std::filesystem::temp_directory_path() / ("quillet-bench-format2-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string Write(DatabaseFormat format, int accounts, const std::string& folder) {
  const std::string path = folder + (format == DatabaseFormat::kFormat2 ? "/f2.psw" : "/f1.psw");
  PswDatabase db;
  if (db.Create(path, SecureString(bench::kKey), format) != 0) std::exit(1);
  // The lists go in through an import-like path: a first save made them, a second writes them.
  CategoryList lists = bench::MakeLists(accounts);
  if (format == DatabaseFormat::kFormat2) {
    vault::DerivedKey key;
    key.DeriveNew(bench::kKey, vault::kDefaultKdf);
    vault::DatabaseInfo info;
    vault::StampMissing(info, lists, vault::NowMilliseconds());
    if (vault::SaveFile(key, info, lists, path) != 0) std::exit(1);
  } else if (CPswSerializer::Save(bench::kKey, path, lists) != 0) {
    std::exit(1);
  }
  return path;
}

int Guesses() {
  // First format: a guess sets up the key from the text and decrypts two blocks.
  CBlockCipher cipher;
  std::uint8_t in[32] = {}, out[32];
  const int n1 = 200000;
  const auto start1 = Clock::now();
  for (int i = 0; i < n1; ++i) {
    const std::string guess = "guess" + std::to_string(i);
    cipher.SetKeyFromText(guess);
    cipher.DecryptBuffer(in, out, sizeof in, CBlockCipher::kCbc);
  }
  const double f1 = n1 / Seconds(start1);
  // Second format: a guess derives the key at the default cost.
  vault::DerivedKey key;
  const int n2 = 5;
  const auto start2 = Clock::now();
  for (int i = 0; i < n2; ++i) key.DeriveNew("guess" + std::to_string(i), vault::kDefaultKdf);
  const double f2 = n2 / Seconds(start2);
  std::printf("guesses_per_second_format1 %.0f\nguesses_per_second_format2 %.2f\nguess_cost_ratio %.0f\n", f1, f2,
              f1 / f2);
  return 0;
}

int Open(int accounts, int rounds) {
  const std::string folder = Folder();
  const std::string f1 = Write(DatabaseFormat::kFormat1, accounts, folder);
  const std::string f2 = Write(DatabaseFormat::kFormat2, accounts, folder);
  const auto open = [](const std::string& path) {
    PswDatabase db;
    if (db.Open(path, SecureString(bench::kKey)) != 0) std::exit(1);
  };
  const double t1 = Median(rounds, [&] { open(f1); });
  const double t2 = Median(rounds, [&] { open(f2); });
  const double derive = Median(rounds, [] {
    vault::DerivedKey key;
    key.DeriveNew(bench::kKey, vault::kDefaultKdf);
  });
  std::printf("file_bytes_format1 %lld\nfile_bytes_format2 %lld\n",
              static_cast<long long>(std::filesystem::file_size(f1)),
              static_cast<long long>(std::filesystem::file_size(f2)));
  std::printf("open_seconds_format1 %.4f\nopen_seconds_format2 %.4f\nderivation_seconds %.4f\n", t1, t2, derive);
  std::printf("goal_seconds_format2 %.4f\n", derive + 1.5 * t1);
  std::filesystem::remove_all(folder);
  return 0;
}

int Peak(int format, int accounts) {
  const std::string folder = Folder();
  const std::string path = Write(format == 2 ? DatabaseFormat::kFormat2 : DatabaseFormat::kFormat1, accounts, folder);
  // What writing it took is not the open's: a child process opens it.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = self + " open-only " + path;
  const int status = std::system(command.c_str());
  std::filesystem::remove_all(folder);
  return status == 0 ? 0 : 1;
}

int OpenOnly(const char* path) {
  PswDatabase db;
  if (db.Open(path, SecureString(bench::kKey)) != 0) return 1;
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_kib %ld\nfile_bytes %lld\n", usage.ru_maxrss,
              static_cast<long long>(std::filesystem::file_size(path)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "guesses") return Guesses();
  if (what == "open" && argc > 2) return Open(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 5);
  if (what == "peak" && argc > 3) return Peak(std::atoi(argv[2]), std::atoi(argv[3]));
  if (what == "open-only" && argc > 2) return OpenOnly(argv[2]);
  std::fprintf(stderr, "usage: bench_format2 guesses | open N [ROUNDS] | peak 1|2 N\n");
  return 2;
}
