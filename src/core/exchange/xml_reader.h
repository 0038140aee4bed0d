#pragma once
// Reading XML exchange files.
//
// The root is the first element named VEXIL anywhere in the document. Each CLASS
// child of the root gives a category: the text of its first TITLE child names it,
// and each ITEM child of its first DATA child is an account, from the texts of the
// ITEM's first NAME, ACCOUNT, PASSWORD, URL and REMARK children. An element's text
// is all the text inside it (CDATA sections and character references included),
// exactly as written, so indentation between elements does not matter.
//
// Encodings: UTF-8 (with or without a byte-order mark), UTF-16 and UTF-32 (with a
// byte-order mark or recognised from the declaration), and any 8-bit or multi-byte
// encoding the declaration names that the system can convert (GB18030, GBK,
// ISO-8859-1 ...). Texts end in the code page.

#include <string_view>

#include <pugixml.hpp>

#include "exchange/import_entries.h"
#include "secure/wipe.h"

namespace quillet::exchange {

// Loads an XML file's bytes into `doc`, in any of the encodings above. kOk, or
// kCannotLoad when the document is not well-formed or its encoding cannot be read.
ReadStatus LoadXmlDocument(std::string_view bytes, pugi::xml_document& doc);
// The same without a copy of the file: `doc` keeps its texts inside `bytes` (which a
// declared encoding's conversion replaces), so `bytes` must outlive `doc`.
ReadStatus LoadXmlDocumentInPlace(SecureString& bytes, pugi::xml_document& doc);

// The accounts of a loaded document; kNotExchangeFile without the root.
ReadStatus ReadExchangeDocument(const pugi::xml_document& doc, ParsedFile& out);

// The accounts of an XML file's bytes. kCannotLoad when the document is not
// well-formed or its encoding cannot be read; kNotExchangeFile without the root.
// A CLASS without TITLE or DATA, or an ITEM without one of its five elements, is
// counted as incomplete and skipped.
ReadStatus ParseXml(std::string_view bytes, ParsedFile& out);

}  // namespace quillet::exchange
