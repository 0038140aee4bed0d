#include "exchange/xml_text_nodes.h"

#include <cstring>

#include "secure/wipe.h"

namespace quillet::exchange {

void WipeDocumentTexts(pugi::xml_node node) noexcept {
  ForEachTextNode(node, [](pugi::xml_node text) {
    // The value lives in the document's own memory; the document is about to go.
    char* value = const_cast<char*>(text.value());
    SecureWipe(value, std::strlen(value));
  });
}

}  // namespace quillet::exchange
