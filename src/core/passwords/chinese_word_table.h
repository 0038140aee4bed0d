#pragma once
// The Chinese word table of the strength estimate: the most frequent words and
// characters of a Chinese frequency list, each with its rank (1 the most frequent).
// The build makes it from the frequency list (scripts/chinese_word_table.py).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet::passwords {

namespace chinese_word_table {
// The words in UTF-8, sorted by their bytes, each followed by '\n'; their ranks in
// the same order.
extern const std::size_t kWordCount;
extern const std::size_t kLongestWord;  // in characters
extern const char kWords[];
extern const std::uint32_t kRanks[];
}  // namespace chinese_word_table

// The rank of a word given in UTF-8, or 0 when the table does not hold it.
std::uint32_t ChineseWordRank(std::string_view utf8Word);

}  // namespace quillet::passwords
