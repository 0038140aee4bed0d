#pragma once
// The category an account of a file with folders goes to (tables and KeePass
// files name folders, not categories).

#include <optional>
#include <string_view>

#include "exchange/import_entries.h"

namespace quillet::exchange {

// The category for an account filed under the folder `utf8Folder`: the folder's
// name in the code page; the rule's file category when the rule takes no folders or
// the folder is empty. A name longer than a category name may be keeps its deepest
// groups (DeepestGroups), counted in `out`. Nothing when the name is not UTF-8.
std::optional<SecureString> CategoryForFolder(std::string_view utf8Folder, const FolderRule& rule, ParsedFile& out);

// A group path (code page) too long for a category name, shortened from the left to
// the deepest groups that fit after a leading "…" ("…/Servers/Prod"); when even the
// deepest group does not fit, the end of its name after the "…".
SecureString DeepestGroups(std::string_view ansi);

// A folder path or title of such a file for the import's report: in the code page as
// far as it converts, else the bytes as they are.
SecureString ReportText(std::string_view utf8);

}  // namespace quillet::exchange
