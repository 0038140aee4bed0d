#pragma once
// An estimate of how hard a chosen password is to guess, for the person choosing a
// database password: the estimated guesses as bits, and a word for them. The
// estimate is made in the process and never leaves it.

#include <string_view>

namespace quillet::passwords {

enum class StrengthLevel { kWeak, kFair, kGood, kStrong };

struct StrengthEstimate {
  double bits = 0.0;  // log2 of the estimated guesses
  StrengthLevel level = StrengthLevel::kWeak;
};

// The word for a number of bits. A database file can be attacked offline at any
// speed, so the steps are set for that: under 40 bits (minutes of guessing) is weak,
// under 50 fair, under 55 good, and from 55 on strong. The estimator gives every
// pattern it finds its due and is cautious with the rest: random 16-character
// passwords of letters and digits come out between about 55 and 95 bits.
StrengthLevel LevelForBits(double bits) noexcept;

// The estimate for a password given as UTF-8. Dictionary words, keyboard patterns,
// sequences, repeats and dates count for what they are worth to an attacker; so do
// Chinese words and numerals (chinese_strength.h) where that reading is cheaper.
StrengthEstimate EstimateStrength(std::string_view utf8Password);

}  // namespace quillet::passwords
