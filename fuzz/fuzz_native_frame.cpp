// Feeds arbitrary bytes, cut into pieces at places the input itself chooses, to the
// native-messaging frame reader, and checks that every message it hands out is within
// the limit and that it never hands one out after refusing a length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "browser/native_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  quillet::browser::FrameReader reader;
  std::string body;
  bool refused = false;
  std::size_t handedOut = 0;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(bytes.substr(at, piece));
    while (true) {
      const auto result = reader.Next(body);
      if (result == quillet::browser::FrameReader::Result::kNeedMore) break;
      if (result == quillet::browser::FrameReader::Result::kTooLarge) {
        refused = true;
        break;
      }
      if (refused || body.size() > quillet::browser::kMaxFrameBytes) std::abort();
      handedOut += body.size() + quillet::browser::kFrameHeaderBytes;
      if (handedOut > bytes.size()) std::abort();
    }
    if (refused) break;
  }
  return 0;
}
