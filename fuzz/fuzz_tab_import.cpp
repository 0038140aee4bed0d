// Feeds arbitrary bytes to the tab-separated reader as an exchange file, merges what
// it takes, and checks the lines against the rule that only CR LF ends a line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/tab_reader.h"
#include "fuzz_import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const SecureString& line : exchange::SplitTabLines(bytes)) {
    if (line.find("\r\n") != SecureString::npos || line.find('\0') != SecureString::npos) std::abort();
  }
  exchange::ParsedFile file;
  if (exchange::ParseTabSeparated(bytes, file) == exchange::ReadStatus::kOk) fuzz::MergeAndCheck(file);
  return 0;
}
