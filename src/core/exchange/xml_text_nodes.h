#pragma once
// Exchange documents hold secrets in the clear while they are built or read.

#include <pugixml.hpp>

namespace quillet::exchange {

// Overwrites the text of every text and CDATA node under `node`, so that the
// document's memory holds no secret when it is released.
void WipeDocumentTexts(pugi::xml_node node) noexcept;

}  // namespace quillet::exchange
