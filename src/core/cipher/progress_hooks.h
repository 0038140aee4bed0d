#pragma once
// Two hooks through which a caller watches long cipher work: the total-size hook
// hears the size of a padded buffer operation before it starts, the block hook
// hears every 16-byte block as it is turned. The hooks belong to the thread that
// installs them: work on one thread (a file job on a worker) is not heard by what
// another thread encrypts meanwhile (a database saved by the window).

#include <cstdint>

namespace quillet {

using TotalSizeHook = void (*)(std::int32_t bytes);
using BlockHook = std::int32_t (*)(std::int32_t bytes);

// Installs both hooks at once (either may be null).
void SetProgressHooks(TotalSizeHook totalSize, BlockHook block) noexcept;
// Removes both hooks.
void ClearProgressHooks() noexcept;

TotalSizeHook CurrentTotalSizeHook() noexcept;
BlockHook CurrentBlockHook() noexcept;

}  // namespace quillet
