#pragma once
// The browsers' native-messaging framing: each message is a 4-byte length in the
// machine's own byte order followed by that many bytes of UTF-8 JSON. A message is
// at most kMaxFrameBytes; a longer length is taken as a broken peer, and the reader
// then refuses everything after it (a stream whose framing is lost cannot be found
// again).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::browser {

inline constexpr std::size_t kMaxFrameBytes = 1024 * 1024;
inline constexpr std::size_t kFrameHeaderBytes = 4;

// The frame for `body`; nullopt when the body is longer than kMaxFrameBytes.
std::optional<std::string> EncodeFrame(std::string_view body);

class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kTooLarge };

  // Appends bytes as they arrive, in pieces of any size.
  void Feed(std::string_view bytes);
  // The next whole message into `body` (kFrame); kNeedMore while it is incomplete;
  // kTooLarge, now and ever after, once a length beyond the limit was seen.
  Result Next(std::string& body);
  // Bytes held for a message that has not come whole yet.
  std::size_t Pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

}  // namespace quillet::browser
