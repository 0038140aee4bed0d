/*
 * Shifts every nonzero byte of a text by a signed delta along the build-time increment alphabet,
 * using a position table built at compile time. Compile-time checks confirm that the alphabet is a
 * permutation of the bytes 1 ... 255, so each nonzero byte has exactly one position, and the zero
 * byte is left unchanged.
 */
#include "database/password_increment.h"

#include <array>

#include "build_constants.h"

namespace quillet {
namespace {

constexpr int kAlphabetSize = static_cast<int>(build_constants::kIncrementAlphabet.size());
static_assert(kAlphabetSize == 255);

// Position of each byte in the alphabet; -1 for the zero byte, which it lacks.
constexpr std::array<int, 256> MakePositions() {
  std::array<int, 256> positions{};
  for (int& p : positions) p = -1;
  for (int j = 0; j < kAlphabetSize; ++j) positions[build_constants::kIncrementAlphabet[j]] = j;
  return positions;
}
constexpr std::array<int, 256> kPositions = MakePositions();

constexpr bool EveryNonZeroByteOnce() {
  if (kPositions[0] != -1) return false;
  for (int b = 1; b < 256; ++b)
    if (kPositions[b] < 0) return false;
  return true;
}
static_assert(EveryNonZeroByteOnce(), "the increment alphabet holds every byte 1 ... 255 exactly once");

}  // namespace

SecureString ApplyIncrement(std::string_view text, std::int64_t delta) {
  // C++ `%` keeps the sign of `delta`, so the shift is negative for a negative delta. For example,
  // -300 gives -45.
  const int shift = static_cast<int>(delta % kAlphabetSize);  // -254 ... 254
  SecureString out(text);
  for (char& c : out) {
    const int j = kPositions[static_cast<unsigned char>(c)];
    if (j < 0) continue;
    // Adding 255 and reducing again maps a negative sum into 0 ... 254. For example, j = 3 and
    // shift = -10 give -7, then 248.
    const int k = ((j + shift) % kAlphabetSize + kAlphabetSize) % kAlphabetSize;
    c = static_cast<char>(build_constants::kIncrementAlphabet[static_cast<std::size_t>(k)]);
  }
  return out;
}

}  // namespace quillet
