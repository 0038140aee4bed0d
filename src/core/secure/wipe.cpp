#include "secure/wipe.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace quillet {
namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The benchmarks measure as on a system without free huge pages by setting
// QUILLET_BENCH_NO_HUGE_PAGES, which leaves the advice out.
bool AdviseHugePages() noexcept {
  static const bool advise = std::getenv("QUILLET_BENCH_NO_HUGE_PAGES") == nullptr;
  return advise;
}
}  // namespace

void SecureWipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

void* AllocateUndumped(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // A kernel without the advice still gives a usable block; the process itself is
  // non-dumpable anyway (process_guard.h).
  ::madvise(p, bytes, MADV_DONTDUMP);
  // A large block (the decrypted image of a large database) on huge pages where the
  // system offers them on request: one page fault per 2 MiB instead of per 4 KiB.
  if (bytes >= kHugePage && AdviseHugePages()) ::madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

void ReleaseUndumped(void* p, std::size_t bytes) noexcept {
  if (p != nullptr) ::munmap(p, bytes);
}

}  // namespace quillet
