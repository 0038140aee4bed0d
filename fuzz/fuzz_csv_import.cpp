// Feeds arbitrary bytes to the comma-separated table reader (folders taken as
// categories) and merges what it takes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/csv_reader.h"
#include "fuzz_import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  exchange::ParsedFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (exchange::ParseCsv(bytes, exchange::FolderRule{SecureString("Imported")}, file) == exchange::ReadStatus::kOk)
    fuzz::MergeAndCheck(file);
  return 0;
}
