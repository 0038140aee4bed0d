#pragma once
// What the editing dialogs check on "确定" before they hand texts back: no text over
// its limit in code-page bytes (the framework's own message names the limit).

#include <QString>

#include <cstddef>

#include "app/string_ids.h"
#include "resource_set.h"

namespace quillet {

// String of the framework's length check: "请输入不多于 %1 个的字符。"
inline constexpr int kTooManyCharactersString = string_id::kTooManyCharacters;

inline QString TooManyCharactersMessage(const ResourceSet& resources, std::size_t limit) {
  return resources.String(kTooManyCharactersString).arg(limit);
}

// Widget text without the zero characters that a paste may carry: the records end
// their texts at a zero byte.
inline QString WithoutZeros(QString text) { return text.remove(QChar(0)); }

}  // namespace quillet
