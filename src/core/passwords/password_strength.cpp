#include "passwords/password_strength.h"

#include <zxcvbn.h>

#include "secure/wipe.h"

namespace quillet::passwords {

StrengthLevel LevelForBits(double bits) noexcept {
  if (bits < 40.0) return StrengthLevel::kWeak;
  if (bits < 50.0) return StrengthLevel::kFair;
  if (bits < 55.0) return StrengthLevel::kGood;
  return StrengthLevel::kStrong;
}

StrengthEstimate EstimateStrength(std::string_view utf8Password) {
  // The estimator wants a terminated text; the copy is wiped.
  const SecureString password(utf8Password);
  StrengthEstimate estimate;
  estimate.bits = ZxcvbnMatch(password.c_str(), nullptr, nullptr);
  if (estimate.bits < 0.0) estimate.bits = 0.0;
  estimate.level = LevelForBits(estimate.bits);
  return estimate;
}

}  // namespace quillet::passwords
