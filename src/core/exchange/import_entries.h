#pragma once
// What the readers of exchange files hand to the merge: the accounts of a file with
// the name of the category each belongs to, in file order, as the file holds them
// (in the code page, not yet checked against the limits).

#include <cstddef>
#include <vector>

#include "database/records.h"
#include "secure/wipe.h"

namespace quillet::exchange {

struct ImportEntry {
  SecureString category;  // empty for an account line before the first category line
  AccountTexts texts;
  std::size_t line = 0;  // tab-separated text: the number of its line, from 1; else 0
};

// What an import's report says of one entry of a file that was not taken, or not
// taken as the file holds it. Never a secret: the entry's group path and title, the
// field concerned, lengths and limits.
enum class NoteKind : int {
  kTooLong,        // not taken: `field` is `length` bytes, over its `limit`
  kZeroByte,       // not taken: `field` holds a zero byte
  kInvalidText,    // not taken: `field` is not valid in the file's encoding
  kEmptyName,      // not taken: no title, no URL and no user name to name it after
  kNoCategory,     // not taken: before the first category line, or under a refused one
  kSuffixTooLong,  // not taken: the name with "_NEW" would be over its `limit`
  kIncomplete,     // not taken: an element or a cell of the entry is missing
  kExtraFields,    // not taken: a tab-separated line of `length` fields where the format has `limit`
  kIdentical,      // not taken: the same account is in the database already
  kRecycleBin,     // left out: in the file's recycle bin
  kHistory,        // taken without its `length` older versions
  kRenamed,        // taken under the name `detail`, another account of its name being different
  kMoved,          // taken into the category `detail`, its group path being too long for a category name
  kNamed,          // taken under the title `detail`, made from its URL's host (else its user name), having none
  kCount
};

struct ImportNote {
  NoteKind kind = NoteKind::kIncomplete;
  SecureString group;  // the category, or the group path with "/" between groups (code page)
  SecureString title;  // the entry's name as the file holds it (code page)
  std::size_t line = 0;
  RecordField field = RecordField::kName;
  std::size_t length = 0;
  std::size_t limit = 0;
  SecureString detail;
};

// Whether the database holds the entry as the file does after such a note: only an
// identical copy, which is there already.
constexpr bool KeptAsItWas(NoteKind kind) noexcept { return kind == NoteKind::kIdentical; }

// What entries of other keepers' files hold that an account cannot: each kind is
// left out and counted (entries that held it).
enum class Unheld : int { kAttachments, kTags, kExpiry, kIcons, kOtpSecrets, kCount };

struct ParsedFile {
  std::vector<ImportEntry> entries;
  // Entries the reader found but could not take: an account line with fewer or
  // more than six fields (and a category line with more than one), an ITEM or CLASS without one of its elements, a
  // table row with fewer cells than the header, a text that is not valid in its file's encoding.
  std::size_t incomplete = 0;
  // Entries not taken because a text is far longer than any field may be, found
  // before the text was even copied (a hostile file's huge strings).
  std::size_t tooLong = 0;
  // Entries of KeePass files left out on purpose: older versions kept in an entry's
  // history, and entries in the recycle bin.
  std::size_t history = 0;
  std::size_t recycled = 0;
  // Entries whose folder name is longer than a category name may be: they went to
  // the file's own category instead.
  std::size_t folderTooLong = 0;
  // The entries above and those left out, one note each, in file order.
  std::vector<ImportNote> notes;
  // Entries taken without what an account cannot hold, per kind.
  std::size_t unheld[static_cast<int>(Unheld::kCount)] = {};
  // Entries whose fields of their own were kept as "name: value" lines of the remark.
  std::size_t fieldsInRemark = 0;
};

// Where the accounts of files that sort them into folders (tables, KeePass files)
// go: each to the category its folder names, or all to one.
struct FolderRule {
  // Accounts without a folder, or with a folder name over the limit, go here.
  SecureString fileCategory;
  // False: every account goes to `fileCategory`, whatever its folder.
  bool useFolders = true;
  // The limits of the database the accounts go to (its format's).
  RecordLimits limits = kFormat1Limits;
};

// How reading a file ended.
enum class ReadStatus {
  kOk,
  kCannotOpen,       // the file cannot be opened or read
  kCannotLoad,       // XML that is not well-formed (or truncated), or in an unknown encoding
  kNotExchangeFile,  // readable, but not an exchange file: binary data, no root element, no accounts
  kEncryptedValues,  // a KeePass file whose protected values are still enciphered by its database
};

}  // namespace quillet::exchange
