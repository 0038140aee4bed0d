#pragma once
// Where the password generator and the keyboard rotations draw their values: any
// callable that returns a fresh non-negative value per call. The window draws from
// the process-wide generator (process_random.h); quillet-cli draws bytes from the
// operating system (system_random.h).

#include <functional>

namespace quillet {

using RandomSource = std::function<int()>;

}  // namespace quillet
