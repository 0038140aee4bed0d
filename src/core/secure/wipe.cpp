#include "secure/wipe.h"

#include <cstring>

namespace quillet {

void SecureWipe(void* p, std::size_t n) noexcept {
  if (p != nullptr && n != 0) explicit_bzero(p, n);
}

}  // namespace quillet
