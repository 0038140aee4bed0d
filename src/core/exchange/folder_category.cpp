#include "exchange/folder_category.h"

#include "database/records.h"
#include "text/code_page.h"

namespace quillet::exchange {

std::optional<SecureString> CategoryForFolder(std::string_view utf8Folder, const FolderRule& rule, ParsedFile& out) {
  if (!rule.useFolders || utf8Folder.empty()) return rule.fileCategory;
  auto ansi = text::Utf8ToAnsiSecret(utf8Folder);
  if (!ansi) return std::nullopt;
  if (ansi->size() > kMaxCategoryNameLength) {
    ++out.folderTooLong;
    return rule.fileCategory;
  }
  return ansi;
}

SecureString ReportText(std::string_view utf8) {
  if (auto ansi = text::Utf8ToAnsiSecret(utf8)) return std::move(*ansi);
  return SecureString(utf8);
}

}  // namespace quillet::exchange
