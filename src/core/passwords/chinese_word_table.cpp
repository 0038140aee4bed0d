/*
 * Looks up the rank of a UTF-8 word in the generated table. The newline-separated kWords blob is
 * split once into a sorted list of views, ChineseWordRank binary-searches that list, and the
 * matching index selects the rank in kRanks.
 */
#include "passwords/chinese_word_table.h"

#include <algorithm>
#include <vector>

namespace quillet::passwords {
namespace {

// Where each word of the table starts, made once on the first lookup.
const std::vector<std::string_view>& Words() {
  // The function-local static is built once, on the first call, even when several threads call at
  // the same time.
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> list;
    list.reserve(chinese_word_table::kWordCount);
    const std::string_view all(chinese_word_table::kWords);
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\n', start);
      list.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return list;
  }();
  return words;
}

}  // namespace

std::uint32_t ChineseWordRank(std::string_view utf8Word) {
  const std::vector<std::string_view>& words = Words();
  // Binary search works because kWords is sorted by its bytes, and string_view compares chars as
  // unsigned bytes.
  const auto found = std::lower_bound(words.begin(), words.end(), utf8Word);
  if (found == words.end() || *found != utf8Word) return 0;
  return chinese_word_table::kRanks[found - words.begin()];
}

}  // namespace quillet::passwords
