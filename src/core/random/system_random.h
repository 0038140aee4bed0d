#pragma once
// Random bytes from the operating system's generator (getrandom), for passwords made
// where no time-seeded generator should be guessable from the moment of a run.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillet {

class SystemRandom {
 public:
  SystemRandom() = default;
  ~SystemRandom();
  SystemRandom(const SystemRandom&) = delete;
  SystemRandom& operator=(const SystemRandom&) = delete;

  // One byte, 0 ... 255. Throws std::system_error when the system has none to give.
  int NextByte();

 private:
  std::array<std::uint8_t, 256> buffer_{};
  std::size_t used_ = 256;
};

}  // namespace quillet
