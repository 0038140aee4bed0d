#include "secure/wipe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

void PopulatePages(void* p, std::size_t n) noexcept {
  // A kernel without the advice (before 5.14) faults the pages in one by one on use.
  if (n != 0) ::madvise(p, n, MADV_POPULATE_WRITE);
}

void WipeAndDiscardPages(void* p, std::size_t n) noexcept {
  SecureWipe(p, n);
  if (n != 0) ::madvise(p, n, MADV_DONTNEED);
}

void WipeAndReleaseUndumped(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto* base = static_cast<unsigned char*>(p);
  const std::size_t pages = (bytes + kPage - 1) / kPage;
  unsigned char resident[256];
  for (std::size_t first = 0; first < pages; first += sizeof resident) {
    const std::size_t count = std::min(sizeof resident, pages - first);
    const std::size_t span = std::min(count * kPage, bytes - first * kPage);
    if (::mincore(base + first * kPage, span, resident) != 0) {
      SecureWipe(base + first * kPage, span);  // cannot tell: wipe them all
      continue;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (resident[i] & 1) SecureWipe(base + (first + i) * kPage, std::min(kPage, bytes - (first + i) * kPage));
    }
  }
  ReleaseUndumped(p, bytes);
}

void ReleaseUndumped(void* p, std::size_t bytes) noexcept {
  if (p != nullptr) ::munmap(p, bytes);
}

}  // namespace quillet
