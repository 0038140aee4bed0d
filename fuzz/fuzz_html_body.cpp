// Feeds arbitrary bytes to the body reader of the web panels as a page, and checks
// what it finds: names in lower case without blanks, no name twice, a character set
// name of name characters alone.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "text/html_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  std::set<std::string> names;
  for (const auto& [name, value] : quillet::text::BodyAttributes(page)) {
    if (name.empty() || !names.insert(name).second) std::abort();
    for (const char c : name) {
      if ((c >= 'A' && c <= 'Z') || c == ' ' || c == '>' || c == '=') std::abort();
    }
    if (value.size() > size) std::abort();
  }
  (void)quillet::text::BodyHidesOverflow(page);
  for (const char c : quillet::text::MetaCharset(page)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') std::abort();
  }
  return 0;
}
