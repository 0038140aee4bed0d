#pragma once
// Reading KeePass 2 XML files, the exchange format of the password keepers that
// share the KeePass database format (what their "export as XML" writes).
//
// The document element is KeePassFile; Root's first Group is the root group. Each
// Entry of a group is an account: the Value texts of its String elements with the
// Keys Title, UserName, Password, URL and Notes give name, user name, password,
// URL and remark. Where the database holds extra fields (the second format), every
// other String becomes one, protected where the file marks it ProtectInMemory or
// Protected, and a time-based "otp" URI (or the older "TOTP Seed" and "TOTP Settings"
// pair) becomes the one-time code; a String no field can take stays a "Key: Value"
// line of the remark. In the first format every other String is such a line; a
// remark that then exceeds its limit is not taken, like any other over-long text.
// An entry's category is its group's path below the root group, names joined with
// "/" ("Work/Sub"); entries of the root group itself go to the root group's name.
//
// Left out and counted: the older versions in an entry's History, and the entries
// of the recycle bin (the group that Meta's RecycleBinUUID names, with its subgroups).
//
// Protected values: an export in the clear marks passwords ProtectInMemory="True"
// (some tools write Protected="True") and holds them as text. The XML inside an
// encrypted database holds Protected="True" values enciphered with the database's
// inner stream, as base64; such a file is refused rather than read as garbage. It
// is recognised by every non-empty Protected value being base64 of bytes that are
// not text.

#include <string_view>

#include <pugixml.hpp>

#include "exchange/import_entries.h"

namespace quillet::exchange {

// Whether a loaded document is a KeePass file (its document element is KeePassFile).
bool IsKeePassDocument(const pugi::xml_document& doc);

// The accounts of a loaded KeePass document, filed into categories as `rule` says.
// kNotExchangeFile without KeePassFile/Root/Group, kEncryptedValues for enciphered
// protected values.
ReadStatus ReadKeePassDocument(const pugi::xml_document& doc, const FolderRule& rule, ParsedFile& out);

// Loads and reads a KeePass file's bytes; kCannotLoad when they are not well-formed XML.
ReadStatus ParseKeePassXml(std::string_view bytes, const FolderRule& rule, ParsedFile& out);

}  // namespace quillet::exchange
