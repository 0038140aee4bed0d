#include "passwords/password_strength.h"

#include <zxcvbn.h>

#include <algorithm>

#include "passwords/chinese_strength.h"
#include "secure/wipe.h"

namespace quillet::passwords {

StrengthLevel LevelForBits(double bits) noexcept {
  if (bits < 40.0) return StrengthLevel::kWeak;
  if (bits < 50.0) return StrengthLevel::kFair;
  if (bits < 55.0) return StrengthLevel::kGood;
  return StrengthLevel::kStrong;
}

namespace {

// The general estimator's bits for a text.
double GeneralBits(std::string_view utf8) {
  // It wants a terminated text; the copy is wiped.
  const SecureString text(utf8);
  return std::max(0.0, ZxcvbnMatch(text.c_str(), nullptr, nullptr));
}

}  // namespace

StrengthEstimate EstimateStrength(std::string_view utf8Password) {
  StrengthEstimate estimate;
  estimate.bits = GeneralBits(utf8Password);
  // The general estimator sees Chinese text as bytes; the Chinese reading is the
  // attacker's better guess when it is lower.
  if (const std::optional<double> chinese = ChineseAwareBits(utf8Password, GeneralBits)) {
    estimate.bits = std::min(estimate.bits, *chinese);
  }
  estimate.level = LevelForBits(estimate.bits);
  return estimate;
}

}  // namespace quillet::passwords
