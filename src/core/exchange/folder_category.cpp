/*
 * Maps a file's folder path to a category name in the code page. The rule's file category is used
 * when folders are off or the path is empty, and a path that is too long is shortened from the
 * left behind an ellipsis.
 */
#include "exchange/folder_category.h"

#include "database/records.h"
#include "text/code_page.h"

namespace quillet::exchange {

std::optional<SecureString> CategoryForFolder(std::string_view utf8Folder, const FolderRule& rule, ParsedFile& out) {
  if (!rule.useFolders || utf8Folder.empty()) return rule.fileCategory;
  auto ansi = text::Utf8ToAnsiSecret(utf8Folder);
  if (!ansi) return std::nullopt;
  if (ansi->size() > rule.limits.categoryName) {
    ++out.folderTooLong;
    return DeepestGroups(*ansi);
  }
  return ansi;
}

SecureString DeepestGroups(std::string_view ansi) {
  static constexpr std::string_view kEllipsis = "\xA1\xAD";  // "…" in the code page
  const std::size_t room = kMaxCategoryNameLength - kEllipsis.size();
  // The character boundaries from which the rest fits; the first one at a "/" wins.
  std::size_t fits = ansi.size();
  std::size_t atSlash = ansi.size();
  // Walks character boundaries: the first one whose tail fits sets fits, and a fitting one at a
  // slash wins. With room 6 and "a/bb/ccc", boundaries 0 and 1 leave 8 and 7 bytes, 2 fits, and 4
  // is a slash, so the result is "…/ccc".
  for (std::size_t at = 0; at < ansi.size(); at += text::CharLength(ansi, at)) {
    if (ansi.size() - at > room) continue;
    if (fits == ansi.size()) fits = at;
    if (ansi[at] == '/') {
      atSlash = at;
      break;
    }
  }
  SecureString name(kEllipsis);
  name += ansi.substr(atSlash < ansi.size() ? atSlash : fits);
  return name;
}

SecureString ReportText(std::string_view utf8) {
  if (auto ansi = text::Utf8ToAnsiSecret(utf8)) return std::move(*ansi);
  return SecureString(utf8);
}

}  // namespace quillet::exchange
