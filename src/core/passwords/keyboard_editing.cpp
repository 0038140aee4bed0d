#include "passwords/keyboard_editing.h"

#include <algorithm>

namespace quillet::passwords {

// Maps an editing key and the current selection to the selection to set and whether to delete it.
// Home and End ignore the current selection, and every caret position stays in 0 ... textLength.
EditingStep StepFor(EditingKey key, TextSelection current, int textLength) {
  const int start = current.start;
  const int end = current.end;
  auto caret = [](int at) { return TextSelection{at, at}; };
  switch (key) {
    case EditingKey::kHome:
      return {caret(0), false};
    case EditingKey::kEnd:
      return {caret(textLength), false};
    case EditingKey::kLeft:
      return {caret(current.Empty() ? std::max(start - 1, 0) : start), false};
    case EditingKey::kRight:
      return {caret(current.Empty() ? std::min(end + 1, textLength) : end), false};
    case EditingKey::kBackspace:
      if (!current.Empty()) return {current, true};
      if (start == 0) return {current, false};
      // Backspace at a caret selects the character just before it, so a caret at 3 selects {2, 3},
      // which is then removed.
      return {{start - 1, start}, true};
    case EditingKey::kDelete:
      if (!current.Empty()) return {current, true};
      // At the end of the text the selection stays empty and nothing is removed.
      return {{start, std::min(start + 1, textLength)}, true};
  }
  return {current, false};
}

}  // namespace quillet::passwords
