#include "exchange/xml_reader.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "exchange/export_format.h"
#include "exchange/xml_text_nodes.h"
#include "text/code_page.h"

namespace quillet::exchange {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The encoding an 8-bit document's declaration names, or "" when there is none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const std::size_t close = bytes.find("?>");
  if (close == std::string_view::npos) return {};
  const std::string_view declaration = bytes.substr(0, close);
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  std::size_t i = at + 8;
  while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '=' || declaration[i] == '\t' ||
                                    declaration[i] == '\r' || declaration[i] == '\n')) {
    ++i;
  }
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
  const char quote = declaration[i];
  const std::size_t end = declaration.find(quote, i + 1);
  if (end == std::string_view::npos) return {};
  return std::string(declaration.substr(i + 1, end - i - 1));
}

// Whether the parser reads this encoding itself.
bool ParserReads(const std::string& encoding) {
  const std::string e = Lower(encoding);
  return e.empty() || e == "utf-8" || e == "utf8" || e.rfind("utf-16", 0) == 0 || e.rfind("utf-32", 0) == 0 ||
         e == "ucs-2" || e == "ucs-4";
}

// Converts `bytes` from `encoding` to UTF-8 into `out`; false when the system does
// not know the encoding or the bytes are not valid in it.
bool ConvertToUtf8(const std::string& encoding, std::string_view bytes, SecureString& out) {
  iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  out.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = ::iconv(cd, &in, &inLeft, &dst, &outLeft);
  ::iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return false;
  out.resize(out.size() - outLeft);
  return true;
}

// All the text inside an element, in document order.
SecureString ElementText(pugi::xml_node element) {
  SecureString utf8;
  ForEachTextNode(element, [&utf8](pugi::xml_node text) { utf8 += text.value(); });
  return utf8;
}

// An element's text in the code page; false when it cannot be converted.
bool TakeText(pugi::xml_node element, SecureString& out) {
  auto ansi = text::Utf8ToAnsiSecret(ElementText(element));
  if (!ansi) return false;
  out = std::move(*ansi);
  return true;
}

// The first element named `name` in document order (the root need not be the
// document element: a wrapper around it is allowed).
pugi::xml_node FindRoot(const pugi::xml_document& doc) {
  return doc.find_node([](pugi::xml_node n) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == xml_names::kRoot;
  });
}

void ReadCategories(pugi::xml_node root, ParsedFile& out) {
  namespace n = xml_names;
  constexpr RecordField kFields[] = {RecordField::kName, RecordField::kAccount, RecordField::kPassword,
                                     RecordField::kUrl, RecordField::kRemark};
  // A CLASS or ITEM not taken: missing an element, or a text that is not UTF-8.
  const auto notTaken = [&out](NoteKind kind, const SecureString& group, pugi::xml_node name) -> ImportNote& {
    ++out.incomplete;
    ImportNote& note = out.notes.emplace_back();
    note.kind = kind;
    note.group = group;
    if (name) (void)TakeText(name, note.title);
    return note;
  };
  for (pugi::xml_node category : root.children(n::kCategory)) {
    const pugi::xml_node title = category.child(n::kCategoryName);
    const pugi::xml_node data = category.child(n::kAccountList);
    SecureString categoryName;
    if (!title || !data) {
      if (title) (void)TakeText(title, categoryName);
      notTaken(NoteKind::kIncomplete, categoryName, {});
      continue;
    }
    if (!TakeText(title, categoryName)) {
      notTaken(NoteKind::kInvalidText, {}, {}).field = RecordField::kCategoryName;
      continue;
    }
    for (pugi::xml_node item : data.children(n::kAccount)) {
      const pugi::xml_node parts[] = {item.child(n::kName), item.child(n::kUserName), item.child(n::kPassword),
                                      item.child(n::kUrl), item.child(n::kRemark)};
      ImportEntry entry;
      entry.category = categoryName;
      SecureString* texts[] = {&entry.texts.name, &entry.texts.account, &entry.texts.password, &entry.texts.url,
                               &entry.texts.remark};
      int i = 0;
      while (i < 5 && parts[i] && TakeText(parts[i], *texts[i])) ++i;
      if (i == 5) {
        out.entries.push_back(std::move(entry));
      } else if (!parts[i]) {
        notTaken(NoteKind::kIncomplete, categoryName, parts[0]);
      } else {
        notTaken(NoteKind::kInvalidText, categoryName, parts[0]).field = kFields[i];
      }
    }
  }
}

// White space is kept: a text of spaces is a text, and other tools' indentation
// between elements is never read as part of one. Entity declarations are never
// expanded (the parser knows only the five predefined entities).
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata;

// The encoding to hand the parser; a declared encoding it does not read itself is
// converted to UTF-8 into `converted`, and `bytes` then views that. Nothing when the
// conversion fails.
std::optional<pugi::xml_encoding> PrepareEncoding(std::string_view& bytes, SecureString& converted) {
  const std::string declared = DeclaredEncoding(bytes);
  if (ParserReads(declared)) return pugi::encoding_auto;
  if (!ConvertToUtf8(declared, bytes, converted)) return std::nullopt;
  bytes = converted;
  return pugi::encoding_utf8;
}

}  // namespace

ReadStatus LoadXmlDocument(std::string_view bytes, pugi::xml_document& doc) {
  SecureString converted;
  const std::optional<pugi::xml_encoding> encoding = PrepareEncoding(bytes, converted);
  const bool loaded = encoding && doc.load_buffer(bytes.data(), bytes.size(), kParseFlags, *encoding);
  WipeString(converted);
  return loaded ? ReadStatus::kOk : ReadStatus::kCannotLoad;
}

ReadStatus LoadXmlDocumentInPlace(SecureString& bytes, pugi::xml_document& doc) {
  SecureString converted;
  std::string_view view = bytes;
  const std::optional<pugi::xml_encoding> encoding = PrepareEncoding(view, converted);
  if (!encoding) return ReadStatus::kCannotLoad;
  if (!converted.empty()) {
    WipeString(bytes);
    bytes.swap(converted);
  }
  return doc.load_buffer_inplace(bytes.data(), bytes.size(), kParseFlags, *encoding) ? ReadStatus::kOk
                                                                                     : ReadStatus::kCannotLoad;
}

ReadStatus ReadExchangeDocument(const pugi::xml_document& doc, ParsedFile& out) {
  out = {};
  const pugi::xml_node root = FindRoot(doc);
  if (!root) return ReadStatus::kNotExchangeFile;
  ReadCategories(root, out);
  return ReadStatus::kOk;
}

ReadStatus ParseXml(std::string_view bytes, ParsedFile& out) {
  out = {};
  WipedXmlDocument doc;
  const ReadStatus status = LoadXmlDocument(bytes, doc);
  return status == ReadStatus::kOk ? ReadExchangeDocument(doc, out) : status;
}

}  // namespace quillet::exchange
