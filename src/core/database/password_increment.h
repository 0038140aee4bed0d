#pragma once
// The password increment: a signed shift of every byte of a key text along a fixed
// alphabet of the bytes 1 ... 255 (a build constant), so that the text that keys the
// encryption differs from the password the user knows.

#include <cstdint>
#include <string_view>

#include "secure/wipe.h"

namespace quillet {

// Each byte b becomes the alphabet entry at (position of b + delta) mod 255, taken in
// 0 ... 254 also for negative sums; a byte outside the alphabet (only the zero byte)
// stays as it is. The result has the text's length and no new zero byte. Shifting
// by -d undoes a shift by d; a multiple of 255 changes nothing. Every 32-bit
// increment and its negation fit in `delta`.
SecureString ApplyIncrement(std::string_view text, std::int64_t delta);

}  // namespace quillet
