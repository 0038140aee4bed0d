#pragma once
// The character keys of the on-screen keyboard: the four character rows of a US
// keyboard (13, 12, 11 and 11 keys), each shown cyclically rotated by its own amount,
// in unshifted or shifted form.

#include <array>
#include <string_view>

#include "random/random_source.h"

namespace quillet::passwords {

inline constexpr int kKeyboardRows = 4;

// The faces of each row, left to right; position k of the unshifted and of the
// shifted string are the two characters of one key.
inline constexpr std::array<std::string_view, kKeyboardRows> kUnshiftedRows{"`1234567890-=", "qwertyuiop[]",
                                                                            "asdfghjkl;'", "zxcvbnm,./\\"};
inline constexpr std::array<std::string_view, kKeyboardRows> kShiftedRows{"~!@#$%^&*()_+", "QWERTYUIOP{}",
                                                                          "ASDFGHJKL:\"", "ZXCVBNM<>?|"};

// The rotation of each row: row 1 in 0 ... 12, row 2 in 0 ... 11, rows 3 and 4 in
// 0 ... 10.
using KeyboardRotations = std::array<int, kKeyboardRows>;

inline int RowLength(int row) { return static_cast<int>(kUnshiftedRows[static_cast<std::size_t>(row)].size()); }

// Four fresh draws, in row order, each taken modulo its row's length.
KeyboardRotations DrawRotations(const RandomSource& draw);

// The face of the key at `position` (0-based, left to right) of `row` (0-based).
char KeyFace(int row, int position, int rotation, bool caps);

}  // namespace quillet::passwords
