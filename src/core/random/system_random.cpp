#include "random/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "secure/wipe.h"

namespace quillet {

// Unused bytes could still make passwords of this run; they are not left behind.
SystemRandom::~SystemRandom() { SecureWipe(buffer_.data(), buffer_.size()); }

int SystemRandom::NextByte() {
  if (used_ == buffer_.size()) {
    std::size_t filled = 0;
    while (filled < buffer_.size()) {
      const ssize_t got = getrandom(buffer_.data() + filled, buffer_.size() - filled, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "getrandom");
      }
      filled += static_cast<std::size_t>(got);
    }
    used_ = 0;
  }
  const int value = buffer_[used_];
  buffer_[used_++] = 0;
  return value;
}

namespace system_random {
namespace {
// One buffer per thread: no lock on the filler's many draws, and a thread's bytes go
// with it.
thread_local SystemRandom t_random;
thread_local const RandomSource* t_source = nullptr;
}  // namespace

int Next() {
  if (t_source != nullptr) return (*t_source)() & kMax;
  const int high = t_random.NextByte();
  return ((high << 8) | t_random.NextByte()) & kMax;
}

std::uint8_t NextByte() {
  if (t_source != nullptr) return static_cast<std::uint8_t>((*t_source)() & 0xFF);
  return static_cast<std::uint8_t>(t_random.NextByte());
}

ScopedSourceForTesting::ScopedSourceForTesting(RandomSource source) : source_(std::move(source)), previous_(t_source) {
  t_source = &source_;
}

ScopedSourceForTesting::~ScopedSourceForTesting() { t_source = previous_; }

}  // namespace system_random
}  // namespace quillet
