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

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/psw_image.h"
#include "database/records.h"

namespace quillet::vault {

// Entry tags.
inline constexpr std::uint64_t kDatabaseEntry = 2;
inline constexpr std::uint64_t kCategoryEntry = 4;
inline constexpr std::uint64_t kAccountEntry = 6;
inline constexpr std::uint64_t kDeletionEntry = 8;
// Field tags (the same numbers in every entry).
inline constexpr std::uint64_t kIdField = 2;
inline constexpr std::uint64_t kCreatedField = 4;
inline constexpr std::uint64_t kChangedField = 6;
inline constexpr std::uint64_t kNameField = 8;
inline constexpr std::uint64_t kAccountField = 10;
inline constexpr std::uint64_t kPasswordField = 12;
inline constexpr std::uint64_t kUrlField = 14;
inline constexpr std::uint64_t kRemarkField = 16;
// Fields of the database entry alone, each may repeat: a browser connection the
// person allowed, and a site's kept answer. Their values are fields again.
inline constexpr std::uint64_t kBrowserConnectionField = 10;
inline constexpr std::uint64_t kSiteAnswerField = 12;
// Inside a browser connection: its name (text, 1 ... 256 bytes), the browser's
// identity public key (32 bytes), when it was allowed (milliseconds, optional).
inline constexpr std::uint64_t kConnectionNameField = 2;
inline constexpr std::uint64_t kConnectionKeyField = 4;
inline constexpr std::uint64_t kConnectionCreatedField = 6;
// Inside a site answer: the site ("scheme://host:port", 1 ... 8 192 bytes) and the
// answer (one byte: 1 allow, 2 deny).
inline constexpr std::uint64_t kSiteField = 2;
inline constexpr std::uint64_t kSiteAccessField = 4;
inline constexpr std::size_t kMaxConnectionNameBytes = 256;
inline constexpr std::size_t kMaxSiteBytes = 8192;

// What the database keeps about the browsers it trusts. Unknown even fields inside
// an item are kept with that item (`kept`) and written back as they were.
struct BrowserConnectionItem {
  std::string name;
  std::array<std::uint8_t, 32> key{};
  std::int64_t created = 0;
  std::string kept;
  bool operator==(const BrowserConnectionItem&) const = default;
};
struct SiteAnswerItem {
  std::string site;
  bool allow = false;
  std::string kept;
  bool operator==(const SiteAnswerItem&) const = default;
};
struct BrowserTrust {
  std::vector<BrowserConnectionItem> connections;
  std::vector<SiteAnswerItem> sites;
  bool operator==(const BrowserTrust&) const = default;
};

// An older version of the record (may repeat): an account's or a category's own
// fields, nested, as its entry holds them. Kept among the record's `kept` fields.
inline constexpr std::uint64_t kOlderAccountField = 22;
inline constexpr std::uint64_t kOlderCategoryField = 24;
// The fields of a deletion mark.
inline constexpr std::uint64_t kDeletedIdField = 2;
inline constexpr std::uint64_t kDeletedAtField = 4;
inline constexpr std::uint64_t kDeletedVersionField = 6;
inline constexpr std::uint64_t kDeletedEarlierField = 8;

// A record deleted from this copy of the database: its id, when it was deleted, and
// the change time of the version deleted. Copies of one database that are brought
// together (database/database_merge.h) tell by it a deletion from a record the
// other copy never had.
struct DeletionMark {
  RecordId id{};
  std::int64_t deletedAt = 0;
  std::int64_t versionChanged = 0;
  // The change times of the versions that one was made from (its older versions).
  std::vector<std::int64_t> earlier;
  SecureString kept;  // its fields of a later version
};

// Account fields of the second format's later additions.
inline constexpr std::uint64_t kExtraField = 18;        // may repeat; nested fields below
inline constexpr std::uint64_t kOneTimeCodeField = 20;  // the otpauth URI
// Fields nested in an extra field.
inline constexpr std::uint64_t kExtraNameField = 2;
inline constexpr std::uint64_t kExtraValueField = 4;
inline constexpr std::uint64_t kExtraProtectedField = 6;  // one byte, 1; absent when not protected

// What the file says about the database as a whole: its id (the same in every copy
// of it, for telling copies of one database from other databases), when it was
// made, the browsers it trusts, and the fields and entries of a later version that this one keeps without
// knowing them (written back after the database entry's own fields, and after that
// entry, in the order read).
struct DatabaseInfo {
  RecordId id{};
  std::int64_t created = 0;
  BrowserTrust trust;
  SecureString keptFields;
  SecureString kept;
  // Deletion marks, written after the database entry in this order.
  std::vector<DeletionMark> deletions;
};

// Results.
enum : int { kOk = 0, kNoMemory = 3, kBadData = 4 };

// The time now in milliseconds since 1970-01-01 UTC, and a fresh random id.
std::int64_t NowMilliseconds() noexcept;
RecordId NewRecordId();

// Gives the database and every record without an id one, made and changed `now`.
void StampMissing(DatabaseInfo& info, CategoryList& categories, std::int64_t now);

// The fields of an account after its stamp, as its entry holds them (the older
// versions among its kept fields left out): two accounts with the same bytes here
// are the same version of the texts. Fields later versions add come along.
SecureString AccountContent(const AccountRecord& account);
SecureString CategoryContent(const CategoryRecord& category);

// The older versions of a record, among its kept fields (`olderTag`: 22 for an
// account, 24 for a category). An older version either holds the record's fields
// (a version kept by a merge) or only the time of a change it was made by (a mark
// that this version follows that one: edits leave one, their texts are not kept).
struct OlderVersion {
  std::int64_t changed = 0;
  bool hasTexts = false;
  std::string_view field;  // the whole field: tag, length and value
};
// Splits `kept` into its older versions (in the order held) and its other fields,
// appended to `others`. A field of `olderTag` without a well-formed change time is
// no version of ours: it stays among the others. Never reads outside `kept`.
std::vector<OlderVersion> SplitOlder(std::string_view kept, std::uint64_t olderTag, SecureString* others);
// The older-version field of a record's version: its stamp, then its content
// (AccountContent or CategoryContent); with `textsToo` false only its change time.
SecureString OlderField(std::uint64_t olderTag, const RecordStamp& stamp, std::string_view content, bool textsToo);
// `others` followed by `versions` in their order of time (a full version before a
// mark of the same time, which it makes needless; the same field once), at most the
// newest `bound` of them.
SecureString JoinOlder(std::string_view others, std::vector<OlderVersion> versions, std::size_t bound);
// How many older versions a record keeps, and how long a deletion mark is kept (ms).
inline constexpr std::size_t kOlderVersionsKept = 10;
inline constexpr std::int64_t kDeletionMarkAgeMs = std::int64_t{180} * 24 * 60 * 60 * 1000;
// Notes among `kept` that the record's version `before` was changed into another
// (a mark without texts), keeping the newest kOlderVersionsKept.
void NoteChangeFrom(SecureString& kept, std::uint64_t olderTag, const RecordStamp& before);
// Adds a mark for a deleted record (one with an id; `kept` its kept fields, where its
// older versions are) to `info`, and drops the marks
// older than kDeletionMarkAgeMs.
void MarkDeleted(DatabaseInfo& info, const RecordStamp& deleted, std::string_view kept, std::uint64_t olderTag,
                 std::int64_t now);
void DropOldMarks(DatabaseInfo& info, std::int64_t now);

// Reads the texts of a full older version of an account (for the edit history);
// false when it is none.
bool ReadOlderAccount(const OlderVersion& version, AccountTexts& texts);

// The body of `categories` (every record stamped) into `out`: kOk or kNoMemory.
int EncodeRecords(const DatabaseInfo& info, const CategoryList& categories, psw_image::ImageBuffer& out);

// Reads a body into `info` and `categories` (emptied first; the records' texts from
// `texts`), numbering records 1, 2, 3 ... in order. kBadData for bytes that break
// the encoding (an entry or field running past its end, a missing or repeated field,
// a text over the second format's limits or holding a zero byte, an empty name, an
// extra field without a name or with a name another of the account has, more extra
// fields than the limit, an
// account before any category, no database entry first, an odd tag it does not
// know, a browser connection or site answer missing a field or holding a bad one);
// the lists are emptied then. Never reads outside the `size` bytes.
int DecodeRecords(const std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
                  const TextAllocator& texts = {});

}  // namespace quillet::vault
