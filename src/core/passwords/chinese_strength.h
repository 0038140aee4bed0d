#pragma once
// The guesses for a password written partly or wholly in Chinese, counted as an
// attacker with a Chinese word list would guess it: each run of Chinese characters
// split into its most probable words, each word worth the log of its rank in the
// word table (a character outside the table worth a guess among all Chinese
// characters, a run of numerals worth its digits), and the rest of the password
// worth what the caller's estimator gives it.

#include <functional>
#include <optional>
#include <string_view>

namespace quillet::passwords {

// Estimates, in bits, for a text that holds no Chinese character (given as UTF-8).
using OtherTextBits = std::function<double(std::string_view)>;

// Bits for a password given as UTF-8, or nothing when it holds no Chinese character.
// Bytes that are not valid UTF-8 count as other text.
std::optional<double> ChineseAwareBits(std::string_view utf8Password, const OtherTextBits& otherBits);

}  // namespace quillet::passwords
