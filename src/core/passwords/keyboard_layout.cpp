#include "passwords/keyboard_layout.h"

namespace quillet::passwords {

// Gives each keyboard row a random rotation and maps a key position to its face after that
// rotation.
KeyboardRotations DrawRotations(const RandomSource& draw) {
  KeyboardRotations rotations{};
  for (int row = 0; row < kKeyboardRows; ++row) rotations[static_cast<std::size_t>(row)] = draw() % RowLength(row);
  return rotations;
}

char KeyFace(int row, int position, int rotation, bool caps) {
  const std::string_view faces = (caps ? kShiftedRows : kUnshiftedRows)[static_cast<std::size_t>(row)];
  const int n = static_cast<int>(faces.size());
  // For example, row 0 (13 keys) with rotation 3 shows at position 11 the face at index (3 + 11) %
  // 13 = 1.
  return faces[static_cast<std::size_t>((rotation + position) % n)];
}

}  // namespace quillet::passwords
