#pragma once
// The text of exchange documents: walking an element's text nodes, and clearing
// them, since the document holds secrets in the clear while it is built or read;
// collecting a document's output in wiped memory.

#include <cstddef>
#include <string_view>

#include <pugixml.hpp>

#include "secure/wipe.h"

namespace quillet::exchange {

// Calls f(node) for every text and CDATA node under `node`, in document order.
// Iterative, so that a deeply nested document cannot exhaust the stack.
template <class F>
void ForEachTextNode(pugi::xml_node node, F&& f) {
  pugi::xml_node current = node.first_child();
  while (current) {
    if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) f(current);
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current != node && !current.next_sibling()) current = current.parent();
    if (current == node) break;
    current = current.next_sibling();
  }
}

// Overwrites the text of every text and CDATA node under `node`, so that the
// document's memory holds no secret when it is released.
void WipeDocumentTexts(pugi::xml_node node) noexcept;

}  // namespace quillet::exchange

namespace quillet::exchange {

// A document that clears its texts before it releases its memory.
class WipedXmlDocument : public pugi::xml_document {
 public:
  WipedXmlDocument() = default;
  ~WipedXmlDocument() { WipeDocumentTexts(*this); }
};

}  // namespace quillet::exchange

namespace quillet::exchange {

// Collects a writer's output in wiped memory. A CR inside a text goes out as a
// character reference: raw, every XML reader would turn CR LF into LF, and a remark
// would not come back byte for byte. The writer emits no CR of its own.
class SecureXmlWriter : public pugi::xml_writer {
 public:
  explicit SecureXmlWriter(SecureString& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    std::string_view rest(static_cast<const char*>(data), size);
    for (std::size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
      out_.append(rest.substr(0, cr));
      out_ += "&#13;";
      rest.remove_prefix(cr + 1);
    }
    out_.append(rest);
  }

 private:
  SecureString& out_;
};

}  // namespace quillet::exchange
