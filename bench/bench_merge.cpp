// Merging two versions of one large database against opening one (bench/run.sh,
// section merge):
//   merge N [ROUNDS]   two copies of N accounts that went apart (each changed 1 000
//                      accounts of its own and 50 of the other's, deleted 200 and
//                      added 500): the open of one copy; the merge of the other
//                      into it as the window makes it, A being open (read B, merge,
//                      one save of A); and the same with A's open (as quillet-cli)
// Figures go to standard output as "name value" lines. Times are the process's CPU
// time, so that other work on the machine does not count.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "bench_lists.h"
#include "database/database_merge.h"
#include "database/password_database.h"
#include "database/vault_file.h"
#include "database/vault_records.h"

namespace {

using namespace quillet;

double CpuNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Changes `count` accounts from the `first`-th on, every `step`-th, as an edit does.
void Edit(CategoryList& lists, int first, int count, int step, const char* mark, std::int64_t when) {
  int i = 0, done = 0;
  for (CategoryRecord& c : lists) {
    for (AccountRecord& a : c.accounts) {
      if (i >= first && (i - first) % step == 0 && done < count) {
        vault::NoteChangeFrom(a.kept, vault::kOlderAccountField, a.stamp);
        a.stamp.changed = when;
        a.password.append(mark);
        ++done;
      }
      ++i;
    }
  }
}

void Save(const CategoryList& lists, const vault::DatabaseInfo& info, const std::string& path) {
  vault::DerivedKey key;
  if (key.DeriveNew(bench::kKey, vault::kDefaultKdf) != vault::kFileOk) std::exit(1);
  if (vault::SaveFile(key, info, lists, path) != vault::kFileOk) std::exit(1);
}

int Merge(int accounts, int rounds) {
  const auto folder = std::filesystem::temp_directory_path() / ("quillet-bench-merge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string a = (folder / "a.psw").string(), b = (folder / "b.psw").string(),
                    work = (folder / "merged.psw").string();
  CategoryList base = bench::MakeLists(accounts);
  vault::DatabaseInfo info;
  const std::int64_t now = vault::NowMilliseconds();
  vault::StampMissing(info, base, now - 100000);

  CategoryList la = base;
  vault::DatabaseInfo ia = info;
  Edit(la, 0, 1000, 7, "-a", now - 50000);
  Edit(la, 3, 50, 11, "-a", now - 40000);  // some of these B changes too
  Save(la, ia, a);

  CategoryList lb = base;
  vault::DatabaseInfo ib = info;
  Edit(lb, 3, 1000, 11, "-b", now - 30000);
  int deleted = 0;
  for (CategoryRecord& c : lb) {
    for (auto it = c.accounts.begin(); it != c.accounts.end() && deleted < 200;) {
      if (it->sequence % 37 == 5) {
        vault::MarkDeleted(ib, it->stamp, it->kept, vault::kOlderAccountField, now - 20000);
        it = c.accounts.erase(it);
        ++deleted;
      } else {
        ++it;
      }
    }
  }
  for (int i = 0; i < 500; ++i) {
    AccountRecord& added = std::next(lb.begin(), i % static_cast<int>(lb.size()))->accounts.emplace_back();
    added.name.assign("added " + std::to_string(i));
    added.password.assign("new password " + std::to_string(i));
  }
  vault::StampMissing(ib, lb, now - 10000);
  Save(lb, ib, b);

  std::vector<double> opens, merges, saves, intos;
  std::size_t events = 0;
  for (int r = 0; r < rounds; ++r) {
    double start = CpuNow();
    {
      PswDatabase db;
      if (db.Open(a, SecureString(bench::kKey)) != 0) std::exit(1);
    }
    opens.push_back(CpuNow() - start);
    {
      // The save the merge ends with, alone: an open database written again.
      std::filesystem::copy_file(a, work, std::filesystem::copy_options::overwrite_existing);
      PswDatabase db;
      if (db.Open(work, SecureString(bench::kKey)) != 0) std::exit(1);
      start = CpuNow();
      if (db.SaveDatabase() != 0) std::exit(1);
      saves.push_back(CpuNow() - start);
    }

    std::filesystem::copy_file(a, work, std::filesystem::copy_options::overwrite_existing);
    start = CpuNow();
    {
      PswDatabase db;
      if (db.Open(work, SecureString(bench::kKey)) != 0) std::exit(1);
      const double opened = CpuNow();
      const MergeOutcome outcome = MergeDatabaseFile(db, b, SecureString(bench::kKey));
      if (outcome.status != MergeStatus::kMerged) std::exit(1);
      events = outcome.report.events.size();
      intos.push_back(CpuNow() - opened);
    }
    merges.push_back(CpuNow() - start);
  }
  std::sort(opens.begin(), opens.end());
  std::sort(merges.begin(), merges.end());
  std::sort(saves.begin(), saves.end());
  std::sort(intos.begin(), intos.end());
  const double into = intos[intos.size() / 2];
  const double open = opens[opens.size() / 2], merge = merges[merges.size() / 2], save = saves[saves.size() / 2];
  std::printf(
      "accounts %d\nreport_events %zu\nopen_seconds %.4f\nsave_seconds %.4f\nmerge_seconds %.4f\n"
      "merge_ratio %.2f\nmerge_into_open_seconds %.4f\nmerge_into_open_ratio %.2f\n",
      accounts, events, open, save, merge, merge / open, into, into / open);
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "merge" && argc > 2) return Merge(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 3);
  std::fprintf(stderr, "usage: bench_merge merge N [ROUNDS]\n");
  return 2;
}
