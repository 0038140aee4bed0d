#include "random/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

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

}  // namespace quillet
