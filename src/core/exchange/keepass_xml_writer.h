#pragma once
// Writing KeePass 2 XML, the file other password keepers import (the format of
// their "import KeePass XML").
//
// A KeePassFile with Meta (generator "Quillet", passwords protected in memory) and
// one root group named "Quillet" that holds one group per exported category, in
// order, each with one entry per account: fresh random UUIDs, the five strings
// Title, UserName, Password (marked ProtectInMemory="True"), URL and Notes, and the
// export's time as every time. UTF-8, indented with TABs; a CR inside a text is
// written as a character reference so that remarks keep their line breaks exactly.

#include <ctime>

#include "exchange/export_format.h"

namespace quillet::exchange {

// The file's bytes, with `now` as the time of every group and entry.
SecureString FormatKeePassXml(const ExportContent& content, std::time_t now);

}  // namespace quillet::exchange
