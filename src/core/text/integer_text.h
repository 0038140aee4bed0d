#pragma once
// Integers typed into edits, read the two ways the dialogs read them.

#include <optional>
#include <string_view>

namespace quillet::text {

// The leading decimal integer of `text` (after blanks, with an optional sign), as a
// C conversion reads it: text that starts with no number reads as 0, and a value
// beyond int saturates at its ends.
int LeadingInteger(std::string_view text) noexcept;

// The whole of `text` as an int, blanks around it allowed: nullopt when anything but
// one decimal integer in the range of int is there.
std::optional<int> WholeInteger(std::string_view text) noexcept;

}  // namespace quillet::text
