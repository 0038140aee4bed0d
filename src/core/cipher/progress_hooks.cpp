#include "cipher/progress_hooks.h"

#include <atomic>

namespace quillet {
namespace {
std::atomic<TotalSizeHook> g_totalSize{nullptr};
std::atomic<BlockHook> g_block{nullptr};
}  // namespace

void SetProgressHooks(TotalSizeHook totalSize, BlockHook block) noexcept {
  g_totalSize.store(totalSize);
  g_block.store(block);
}

void ClearProgressHooks() noexcept { SetProgressHooks(nullptr, nullptr); }

TotalSizeHook CurrentTotalSizeHook() noexcept { return g_totalSize.load(std::memory_order_relaxed); }

BlockHook CurrentBlockHook() noexcept { return g_block.load(std::memory_order_relaxed); }

}  // namespace quillet
