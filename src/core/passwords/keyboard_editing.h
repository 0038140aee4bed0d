#pragma once
// The editing keys of the on-screen keyboard, as steps on the target edit: where to
// put the selection (or caret), and whether the selection is then removed.
// Positions are the edit's own character positions.

namespace quillet::passwords {

enum class EditingKey { kHome, kEnd, kLeft, kRight, kBackspace, kDelete };

// A selection from `start` to `end` (start <= end); a caret when they are equal.
struct TextSelection {
  int start = 0;
  int end = 0;

  bool Empty() const { return start == end; }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

struct EditingStep {
  TextSelection select;          // selected (and scrolled into view) first
  bool removeSelection = false;  // then replaced with an empty text

  friend bool operator==(const EditingStep&, const EditingStep&) = default;
};

// The step for `key` with the edit's current selection and text length. Backspace
// at position 0 and Delete at the end change nothing; over a selection both remove
// it; Left and Right collapse a selection to its start or end.
EditingStep StepFor(EditingKey key, TextSelection current, int textLength);

}  // namespace quillet::passwords
