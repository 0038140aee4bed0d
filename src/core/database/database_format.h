#pragma once
// The two database file formats. The first is the original one: no header, a key
// made of the password's bytes, short texts. The second is this program's own: an
// authenticated header, a key from a memory-hard derivation, authenticated
// encryption, records with ids and times, and long texts (docs/database-format-2.md).
// A file's format is recognised from the file itself; a save keeps it.

#include <string>

#include "database/records.h"

namespace quillet {

enum class DatabaseFormat { kFormat1 = 1, kFormat2 = 2 };

// The record limits of a format.
constexpr const RecordLimits& LimitsOf(DatabaseFormat format) noexcept {
  return format == DatabaseFormat::kFormat2 ? kFormat2Limits : kFormat1Limits;
}

// The format of the file at `path`, from its first bytes: the second format's files
// begin with its magic; anything else (also a file that cannot be read, whose reader
// then reports why) is taken for the first format.
DatabaseFormat FormatOfFile(const std::string& path);

}  // namespace quillet
