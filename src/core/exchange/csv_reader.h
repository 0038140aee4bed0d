#pragma once
// Reading the comma-separated tables that web browsers and other password keepers
// export (RFC 4180): a header row naming the columns, then one account per row.
//
// Columns are recognised by their header, in any order and in any letter case:
// name or title; url, website or login_uri; username, login, user or
// login_username; password or login_password; note, notes, extra or comments.
// Other columns are ignored. Fields may be quoted ("..." with "" for a quote) and
// then hold commas, quotes and line breaks. Rows end with CR LF or LF. The table is
// UTF-8, with or without a byte-order mark; texts end in the code page.
//
// A row without a name keeps its empty name here; the import names it as it names
// every entry without one (browsers' tables often have no name column).
//
// A folder column names the row's category: folder, grouping, vault or category,
// taken as it is, or group, a path whose first part is the root group and is left
// out ("Root/Work/Sub" files under "Work/Sub"; "Root" alone under "Root"). Rows of
// the group path's recycle bin ("Root/Recycle Bin/...", or the bin's name in another
// language) are left out, as KeePass files' recycle bins are.

#include <string_view>

#include "exchange/import_entries.h"

namespace quillet::exchange {

// The accounts of a table's bytes, in categories as `rule` says. kNotExchangeFile when the
// header names none of the columns above, when the table is not UTF-8 text, or when
// a quoted field is never closed.
ReadStatus ParseCsv(std::string_view bytes, const FolderRule& rule, ParsedFile& out);

}  // namespace quillet::exchange
