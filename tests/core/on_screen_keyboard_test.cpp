#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "passwords/keyboard_editing.h"
#include "passwords/keyboard_layout.h"
#include "random/system_random.h"

namespace quillet::passwords {
namespace {

std::string RowFaces(int row, int rotation, bool caps) {
  std::string faces;
  for (int i = 0; i < RowLength(row); ++i) faces.push_back(KeyFace(row, i, rotation, caps));
  return faces;
}

TEST(KeyboardLayout, RowsRotateAndShiftKeyByKey) {
  struct Case {
    int row, rotation;
    bool caps;
    std::string faces;
  };
  const Case cases[] = {
      {0, 3, false, "34567890-=`12"}, {0, 3, true, "#$%^&*()_+~!@"},  {0, 0, false, "`1234567890-="},
      {1, 0, true, "QWERTYUIOP{}"},   {1, 11, false, "]qwertyuiop["}, {2, 10, false, "'asdfghjkl;"},
      {2, 10, true, "\"ASDFGHJKL:"},  {3, 0, false, "zxcvbnm,./\\"},  {3, 5, true, "NM<>?|ZXCVB"},
  };
  for (const Case& c : cases) EXPECT_EQ(RowFaces(c.row, c.rotation, c.caps), c.faces) << c.row << "/" << c.rotation;
}

TEST(KeyboardLayout, RotationsAreFreshDrawsModuloEachRow) {
  std::vector<int> draws{13 + 5, 24 + 3, 10, 22};
  std::size_t next = 0;
  const KeyboardRotations rotations = DrawRotations([&] { return draws[next++]; });
  EXPECT_EQ(rotations, (KeyboardRotations{5, 3, 10, 0}));
  EXPECT_EQ(next, 4u);
}

// From the system's generator every rotation of every row comes, and no other.
TEST(KeyboardLayout, SystemDrawsReachEveryRotation) {
  std::array<std::set<int>, kKeyboardRows> seen;
  for (int i = 0; i < 1000; ++i) {
    const KeyboardRotations rotations = DrawRotations([] { return system_random::Next(); });
    for (int row = 0; row < kKeyboardRows; ++row) seen[row].insert(rotations[row]);
  }
  for (int row = 0; row < kKeyboardRows; ++row) {
    ASSERT_EQ(static_cast<int>(seen[row].size()), RowLength(row)) << row;
    EXPECT_EQ(*seen[row].begin(), 0);
    EXPECT_EQ(*seen[row].rbegin(), RowLength(row) - 1);
  }
}

TEST(KeyboardEditing, EditingKeysAtBothEndsAndOverASelection) {
  using K = EditingKey;
  struct Case {
    K key;
    TextSelection current;
    int length;
    EditingStep step;
  };
  const Case cases[] = {
      // Home and End: a caret at either end.
      {K::kHome, {3, 3}, 5, {{0, 0}, false}},
      {K::kEnd, {1, 3}, 5, {{5, 5}, false}},
      // Left and Right stop at the ends and collapse a selection.
      {K::kLeft, {0, 0}, 5, {{0, 0}, false}},
      {K::kLeft, {3, 3}, 5, {{2, 2}, false}},
      {K::kLeft, {1, 4}, 5, {{1, 1}, false}},
      {K::kRight, {5, 5}, 5, {{5, 5}, false}},
      {K::kRight, {2, 2}, 5, {{3, 3}, false}},
      {K::kRight, {1, 4}, 5, {{4, 4}, false}},
      // Backspace: nothing at 0, the character before the caret, or the selection.
      {K::kBackspace, {0, 0}, 5, {{0, 0}, false}},
      {K::kBackspace, {5, 5}, 5, {{4, 5}, true}},
      {K::kBackspace, {1, 4}, 5, {{1, 4}, true}},
      // Delete: nothing removed at the end, the character after the caret, or the selection.
      {K::kDelete, {5, 5}, 5, {{5, 5}, true}},
      {K::kDelete, {0, 0}, 5, {{0, 1}, true}},
      {K::kDelete, {0, 5}, 5, {{0, 5}, true}},
      // An empty text.
      {K::kBackspace, {0, 0}, 0, {{0, 0}, false}},
      {K::kDelete, {0, 0}, 0, {{0, 0}, true}},
      {K::kRight, {0, 0}, 0, {{0, 0}, false}},
  };
  for (const Case& c : cases) {
    const EditingStep step = StepFor(c.key, c.current, c.length);
    EXPECT_EQ(step, c.step) << static_cast<int>(c.key) << " at " << c.current.start << "-" << c.current.end;
  }
}

}  // namespace
}  // namespace quillet::passwords
