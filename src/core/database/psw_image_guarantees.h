#pragma once
// What the image builder guarantees about every image it writes, as checks the
// reader applies. The file has no check value: a wrong key is recognised only
// because its decrypted bytes break the layout. A reader that accepted more than the
// builder writes (any end byte at or below zero, a leading length from 512 on, any
// trailing length) would let roughly one wrong password in a hundred open a database
// as empty, and the next change would write that empty database over the real one.
// So the reader accepts exactly these guarantees; any reader of images, however it
// is arranged, must apply all of them.
//
// Every guarantee below holds for every image the builder makes, whatever its random
// filler: the builder draws its lengths from the same constants.

#include <cstddef>
#include <cstdint>

namespace quillet::psw_image::guarantee {

// The filler at each end is 513 ... 1024 bytes long.
inline constexpr std::size_t kEndFillerMin = 513;
inline constexpr std::size_t kEndFillerMax = 1024;
// The index byte holds v in 32 ... 127 (PickInRange(b, 32, 127)).
inline constexpr int kIndexValueMin = 32;
inline constexpr int kIndexValueMax = 127;
// The skip count after each category's accounts is Spread(b, 32): 1 ... 32.
inline constexpr int kSkipCountMin = 1;
inline constexpr int kSkipCountMax = 32;
// A list (of accounts, of categories) ends with a byte of exactly this value.
inline constexpr std::uint8_t kEndOfList = 0;

constexpr bool IsEndFillerLength(std::size_t n) noexcept { return n >= kEndFillerMin && n <= kEndFillerMax; }

// The leading filler: its length L0 lies in 513 ... 1024, and the index byte at idx
// lies inside it and is not its last byte (the byte that sizes the gap filler).
constexpr bool IsLeadingFiller(std::size_t leadingLength, std::size_t idx) noexcept {
  return IsEndFillerLength(leadingLength) && idx + 1 < leadingLength;
}

// The value v of the index byte.
constexpr bool IsIndexValue(int v) noexcept { return v >= kIndexValueMin && v <= kIndexValueMax; }

// The byte that ends a list of accounts or of categories.
constexpr bool IsEndOfList(std::uint8_t b) noexcept { return b == kEndOfList; }

// The skip count after the end of a category's accounts, taken as signed.
constexpr bool IsSkipCount(int s) noexcept { return s >= kSkipCountMin && s <= kSkipCountMax; }

// The trailing filler: everything after the end-of-categories byte at `endOfCategories`
// up to the image length T, 513 ... 1024 bytes, holding the two start bytes at
// T - v and T - v + 1.
constexpr bool IsTrailingFiller(std::size_t endOfCategories, std::size_t T, int v) noexcept {
  if (endOfCategories >= T || !IsIndexValue(v)) return false;
  const std::size_t trailingLength = T - (endOfCategories + 1);
  return IsEndFillerLength(trailingLength) && trailingLength >= static_cast<std::size_t>(v);
}

}  // namespace quillet::psw_image::guarantee
