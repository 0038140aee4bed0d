#include "random/process_random.h"

#include <atomic>
#include <ctime>

namespace quillet::process_random {
namespace {
// One user-interface thread draws; the atomic only keeps a stray second thread
// from being undefined behaviour, so relaxed loads and stores suffice.
std::atomic<std::uint32_t> g_state{1};
}  // namespace

void Seed(std::uint32_t seed) noexcept { g_state.store(seed, std::memory_order_relaxed); }

void SeedWithTime() noexcept { Seed(static_cast<std::uint32_t>(std::time(nullptr))); }

int Next() noexcept {
  const std::uint32_t next = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
  g_state.store(next, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace quillet::process_random
