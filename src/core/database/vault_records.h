#pragma once
// The plain body of a second-format database file: the records as a sequence of
// tagged entries, each field inside them tagged too, so that later versions can add
// entries and fields that this one skips and keeps. docs/database-format-2.md
// describes the encoding byte by byte.
//
//   entry  = tag (varint), length (varint), that many bytes of fields
//   field  = tag (varint), length (varint), that many bytes of value
//
// An even tag that a reader does not know is kept as it is and written back; an odd
// one must be understood, and a reader that does not know it refuses the file.

#include <cstddef>
#include <cstdint>

#include "database/psw_image.h"
#include "database/records.h"

namespace quillet::vault {

// Entry tags.
inline constexpr std::uint64_t kDatabaseEntry = 2;
inline constexpr std::uint64_t kCategoryEntry = 4;
inline constexpr std::uint64_t kAccountEntry = 6;
// Field tags (the same numbers in every entry).
inline constexpr std::uint64_t kIdField = 2;
inline constexpr std::uint64_t kCreatedField = 4;
inline constexpr std::uint64_t kChangedField = 6;
inline constexpr std::uint64_t kNameField = 8;
inline constexpr std::uint64_t kAccountField = 10;
inline constexpr std::uint64_t kPasswordField = 12;
inline constexpr std::uint64_t kUrlField = 14;
inline constexpr std::uint64_t kRemarkField = 16;
// Account fields of the second format's later additions.
inline constexpr std::uint64_t kExtraField = 18;        // may repeat; nested fields below
inline constexpr std::uint64_t kOneTimeCodeField = 20;  // the otpauth URI
// Fields nested in an extra field.
inline constexpr std::uint64_t kExtraNameField = 2;
inline constexpr std::uint64_t kExtraValueField = 4;
inline constexpr std::uint64_t kExtraProtectedField = 6;  // one byte, 1; absent when not protected

// What the file says about the database as a whole: its id (the same in every copy
// of it, for telling copies of one database from other databases), when it was
// made, and the fields and entries of a later version that this one keeps without
// knowing them (written back after the database entry's own fields, and after that
// entry, in the order read).
struct DatabaseInfo {
  RecordId id{};
  std::int64_t created = 0;
  SecureString keptFields;
  SecureString kept;
};

// Results.
enum : int { kOk = 0, kNoMemory = 3, kBadData = 4 };

// The time now in milliseconds since 1970-01-01 UTC, and a fresh random id.
std::int64_t NowMilliseconds() noexcept;
RecordId NewRecordId();

// Gives the database and every record without an id one, made and changed `now`.
void StampMissing(DatabaseInfo& info, CategoryList& categories, std::int64_t now);

// The body of `categories` (every record stamped) into `out`: kOk or kNoMemory.
int EncodeRecords(const DatabaseInfo& info, const CategoryList& categories, psw_image::ImageBuffer& out);

// Reads a body into `info` and `categories` (emptied first; the records' texts from
// `texts`), numbering records 1, 2, 3 ... in order. kBadData for bytes that break
// the encoding (an entry or field running past its end, a missing or repeated field,
// a text over the second format's limits or holding a zero byte, an empty name, an
// extra field without a name or with a name another of the account has, more extra
// fields than the limit, an
// account before any category, no database entry first, an odd tag it does not
// know); the lists are emptied then. Never reads outside the `size` bytes.
int DecodeRecords(const std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
                  const TextAllocator& texts = {});

}  // namespace quillet::vault
