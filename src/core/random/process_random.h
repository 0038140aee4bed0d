#pragma once
// The process-wide pseudo-random generator: a linear congruential generator
// (state x 214013 + 2531011 modulo 2^32, result bits 16 ... 30), seeded once at
// start-up with the time in seconds. It feeds the database filler, the password
// generator, the keyboard rotations and the clipboard wipe.

#include <cstdint>

namespace quillet::process_random {

inline constexpr int kMax = 0x7FFF;

// Sets the state; before the first call the state is 1.
void Seed(std::uint32_t seed) noexcept;
// Seeds with the current time in seconds.
void SeedWithTime() noexcept;
// Next value in 0 ... 32767.
int Next() noexcept;

}  // namespace quillet::process_random
