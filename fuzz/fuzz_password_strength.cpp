// Feeds arbitrary bytes, valid UTF-8 or not, to the strength estimate of a typed
// password, Chinese reading included.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "passwords/password_strength.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Passwords are short; long inputs only slow the general estimator down.
  if (size > 256) return 0;
  (void)quillet::passwords::EstimateStrength(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
