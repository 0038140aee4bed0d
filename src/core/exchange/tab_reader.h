#pragma once
// Reading tab-separated exchange files.
//
// Lines: every CR LF pair ends a line; a CR or an LF on its own is text of the line.
// A file that does not end with CR LF reads as if it did; an empty file and a file
// of exactly CR LF have no lines. A zero byte cuts its line there.
//
// Fields: a line splits at every TAB; a line without TAB is one field, a line that
// ends with a TAB ends with an empty field, an empty line has no fields.
//
// An account line is an empty first field followed by name, account, password,
// URL and remark; any other line whose first field is not empty names the category
// of the account lines that follow it. A line with more fields than that held a TAB
// inside a text and is not taken (noted with its number), so that no text ever
// lands in another field; the accounts under such a category line have no category.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_entries.h"
#include "secure/wipe.h"

namespace quillet::exchange {

// The lines of a file's bytes.
std::vector<SecureString> SplitTabLines(std::string_view bytes);
// Reads the file at `path` whole and splits it into lines; false when it cannot be read.
bool ReadTabLines(const std::string& path, std::vector<SecureString>& lines);
// Splits `line` at every `separator` byte into `fields`; returns the number of fields.
std::size_t SplitFields(std::string_view line, char separator, std::vector<SecureString>& fields);

// The accounts of a tab-separated file's bytes. kNotExchangeFile for binary data
// (control bytes other than TAB, CR and LF) and for text holding no account line.
ReadStatus ParseTabSeparated(std::string_view bytes, ParsedFile& out);

}  // namespace quillet::exchange
