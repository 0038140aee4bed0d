#pragma once
// The text of exchange documents: walking an element's text nodes, and clearing
// them, since the document holds secrets in the clear while it is built or read.

#include <pugixml.hpp>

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
