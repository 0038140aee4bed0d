#pragma once
// Where the password generator and the keyboard rotations draw their values: any
// callable that returns a fresh non-negative value per call. The programs pass the
// system's generator (system_random.h); tests may pass a fixed sequence.

#include <functional>

namespace quillet {

using RandomSource = std::function<int()>;

}  // namespace quillet
