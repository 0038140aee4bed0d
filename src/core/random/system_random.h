#pragma once
// Random values from the operating system's generator (getrandom). Every draw of the
// program comes from here: passwords, keyboard rotations, the clipboard wipe and
// the database filler. Nothing is seeded, so a run's draws cannot be recounted from
// the moment it started.

#include <array>
#include <cstddef>
#include <cstdint>

#include "random/random_source.h"

namespace quillet {

// A buffer of the system's random bytes, handed out one at a time. Bytes are zeroed
// as they are handed out and the rest when the object goes.
class SystemRandom {
 public:
  SystemRandom() = default;
  ~SystemRandom();
  SystemRandom(const SystemRandom&) = delete;
  SystemRandom& operator=(const SystemRandom&) = delete;

  // One byte, 0 ... 255. Throws std::system_error when the system has none to give.
  int NextByte();

 private:
  static constexpr std::size_t kBufferSize = 4096;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t used_ = kBufferSize;
};

namespace system_random {

inline constexpr int kMax = 0x7FFF;

// A value in 0 ... 32767 (two bytes, top bit dropped), from the calling thread's buffer.
int Next();
// A byte, 0 ... 255, from the calling thread's buffer.
std::uint8_t NextByte();

// For tests that need the same draws twice: while an object lives, Next and NextByte
// on its thread take `source`'s values instead (Next keeps the low 15 bits, NextByte
// the low 8).
class ScopedSourceForTesting {
 public:
  explicit ScopedSourceForTesting(RandomSource source);
  ~ScopedSourceForTesting();
  ScopedSourceForTesting(const ScopedSourceForTesting&) = delete;
  ScopedSourceForTesting& operator=(const ScopedSourceForTesting&) = delete;

 private:
  RandomSource source_;
  const RandomSource* previous_;
};

}  // namespace system_random
}  // namespace quillet
