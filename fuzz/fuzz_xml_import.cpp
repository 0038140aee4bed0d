// Feeds arbitrary bytes to the XML reader as an exchange file and merges what it takes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/xml_reader.h"
#include "fuzz_import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  exchange::ParsedFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (exchange::ParseXml(bytes, file) == exchange::ReadStatus::kOk) fuzz::MergeAndCheck(file);
  return 0;
}
