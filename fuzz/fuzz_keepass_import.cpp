// Feeds arbitrary bytes to the KeePass XML reader and merges what it takes. The
// first byte chooses whether accounts go to their groups or all to one category.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/keepass_xml_reader.h"
#include "fuzz_import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  if (size == 0) return 0;
  exchange::FolderRule rule{SecureString("file"), (data[0] & 1) != 0};
  exchange::ParsedFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (exchange::ParseKeePassXml(bytes, rule, file) == exchange::ReadStatus::kOk) fuzz::MergeAndCheck(file);
  return 0;
}
