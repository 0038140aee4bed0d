#include "exchange/xml_wipe.h"

#include <cstring>

#include "secure/wipe.h"

namespace quillet::exchange {

void WipeDocumentTexts(pugi::xml_node node) noexcept {
  // Iterative, so that a deeply nested document cannot exhaust the stack.
  pugi::xml_node current = node.first_child();
  while (current) {
    if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) {
      // The value lives in the document's own memory; the document is about to go.
      char* value = const_cast<char*>(current.value());
      SecureWipe(value, std::strlen(value));
    }
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current != node && !current.next_sibling()) current = current.parent();
    if (current == node) break;
    current = current.next_sibling();
  }
}

}  // namespace quillet::exchange
