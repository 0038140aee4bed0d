#pragma once
// Writing KeePass 2 XML, the file other password keepers import (the format of
// their "import KeePass XML").
//
// A KeePassFile with Meta (generator "Quillet", passwords protected in memory) and
// one root group. The import files the root group's own entries under the root's
// name, so the first category named as KeePass programs name a root ("Root",
// "Passwords") is the root group again, with its accounts as the root's entries
// (without one, the root is an empty "Root"); a category whose name is a path ("Work/Servers/Prod") is a
// group nested in the groups its path names, made once each; any other category is
// a group of the root, in order. Each account is an entry, before its group's subgroups: fresh random UUIDs, the five
// strings Title, UserName, Password (marked ProtectInMemory="True"), URL and Notes, and the export's time as every
// time. UTF-8, indented with TABs; a CR inside a text is written as a character reference so that remarks keep their
// line breaks exactly.

#include <ctime>

#include "exchange/export_format.h"

namespace quillet::exchange {

// The file's bytes, with `now` as the time of every group and entry.
SecureString FormatKeePassXml(const ExportContent& content, std::time_t now);

}  // namespace quillet::exchange
