/*
 * Keeps the two progress hooks in thread-local slots, so each thread installs, reads and clears
 * its own pair without touching another thread's pair.
 */
#include "cipher/progress_hooks.h"

namespace quillet {
namespace {
// Both slots start null on every thread, so a thread that installs nothing reads null from both
// getters.
thread_local TotalSizeHook g_totalSize = nullptr;
thread_local BlockHook g_block = nullptr;
}  // namespace

void SetProgressHooks(TotalSizeHook totalSize, BlockHook block) noexcept {
  g_totalSize = totalSize;
  g_block = block;
}

void ClearProgressHooks() noexcept { SetProgressHooks(nullptr, nullptr); }

TotalSizeHook CurrentTotalSizeHook() noexcept { return g_totalSize; }

BlockHook CurrentBlockHook() noexcept { return g_block; }

}  // namespace quillet
