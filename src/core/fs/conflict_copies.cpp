/*
 * Recognises the copies that sync tools leave beside a file by splitting the original name into
 * stem and extension and testing the text between them in a candidate. IsConflictCopyName is the
 * single test; ConflictCopyNames filters a list of names with it and sorts them, and
 * FindConflictCopies reads the folder, keeps only plain files, and returns full paths in that
 * sorted order.
 */
#include "fs/conflict_copies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "fs/folders.h"

namespace quillet::fs {
namespace {

// "name.psw" gives "name" and ".psw"; a name without a dot past its first character
// (".hidden", "name") has no extension.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 marks a hidden name, not an extension, so ".psw" keeps its whole text as
  // the stem.
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool AllOf(std::string_view text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

bool Digits(std::string_view text, std::size_t count) { return text.size() == count && AllOf(text, isdigit); }

// "2026-12-17"
bool IsDate(std::string_view text) {
  return text.size() == 10 && Digits(text.substr(0, 4), 4) && text[4] == '-' && Digits(text.substr(5, 2), 2) &&
         text[7] == '-' && Digits(text.substr(8, 2), 2);
}

// ".sync-conflict-20261217-101500-ABCDEFG": a date, a time and a device of letters
// and digits.
bool IsSyncConflictMark(std::string_view mark) {
  constexpr std::string_view kStart = ".sync-conflict-";
  if (!mark.starts_with(kStart)) return false;
  mark.remove_prefix(kStart.size());
  if (mark.size() < 8 + 1 + 6 + 2) return false;
  if (!Digits(mark.substr(0, 8), 8) || mark[8] != '-' || !Digits(mark.substr(9, 6), 6) || mark[15] != '-') return false;
  return AllOf(mark.substr(16), isalnum);
}

// " (conflicted copy 2026-12-17)", " (Ann's conflicted copy 2026-12-17)",
// " (conflicted copy 2026-12-17 101500)", or " (1)".
bool IsBracketedMark(std::string_view mark) {
  if (!mark.starts_with(" (") || !mark.ends_with(')')) return false;
  mark = mark.substr(2, mark.size() - 3);
  // A bare number of up to nine digits counts only without a leading zero, so " (1)" matches and "
  // (01)" does not.
  if (!mark.empty() && mark.size() <= 9 && AllOf(mark, isdigit)) return mark.front() != '0';
  constexpr std::string_view kWords = "conflicted copy ";
  const std::size_t words = mark.find(kWords);
  if (words == std::string_view::npos) return false;
  // Text before the words must end in "'s ", as in "Ann's conflicted copy"; any other prefix is
  // refused.
  if (words != 0 && !mark.substr(0, words).ends_with("'s ")) return false;
  mark.remove_prefix(words + kWords.size());
  // A tail shorter than ten characters fails the date test here, before the remove_prefix on the
  // next line runs.
  if (!IsDate(mark.substr(0, std::min<std::size_t>(mark.size(), 10)))) return false;
  mark.remove_prefix(10);
  // After the date comes either nothing or a space and at least one digit, such as " 101500".
  return mark.empty() || (mark.size() > 1 && mark[0] == ' ' && AllOf(mark.substr(1), isdigit));
}

}  // namespace

bool IsConflictCopyName(const std::string& original, const std::string& candidate) {
  const auto [stem, extension] = SplitExtension(original);
  const std::string_view name = candidate;
  // Requiring the candidate to be longer leaves a mark of at least one character, so the length
  // subtraction below cannot wrap. For "name.psw" and "name (1).psw", the stem is "name", the
  // extension ".psw" and the mark " (1)".
  if (stem.empty() || name.size() <= original.size()) return false;
  if (!name.starts_with(stem) || !name.ends_with(extension)) return false;
  const std::string_view mark = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  return IsSyncConflictMark(mark) || IsBracketedMark(mark);
}

std::vector<std::string> ConflictCopyNames(const std::string& original, const std::vector<std::string>& folderNames) {
  std::vector<std::string> copies;
  for (const std::string& name : folderNames) {
    if (IsConflictCopyName(original, name)) copies.push_back(name);
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

std::vector<std::string> FindConflictCopies(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  const std::string original = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return {};
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat st {};
    if (!IsConflictCopyName(original, name)) continue;
    // AT_SYMLINK_NOFOLLOW makes a link report itself rather than its target, so links fail S_ISREG
    // and are skipped.
    if (fstatat(dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  closedir(listing);
  std::vector<std::string> copies;
  // For a file in the root folder this gives "/name" instead of "//name".
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  for (const std::string& name : ConflictCopyNames(original, names)) copies.push_back(prefix + name);
  return copies;
}

}  // namespace quillet::fs
