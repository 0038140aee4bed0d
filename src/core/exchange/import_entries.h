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
};

struct ParsedFile {
  std::vector<ImportEntry> entries;
  // Entries the reader found but could not take: an account line with fewer than
  // six fields, an ITEM or CLASS without one of its elements, a table row with fewer
  // cells than the header, a text that is not valid in its file's encoding.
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
