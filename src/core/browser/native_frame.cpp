/*
 * Builds and reads length-prefixed frames. EncodeFrame puts the body's length in front of it.
 * FrameReader gathers incoming pieces in one buffer and hands out whole bodies through Next.
 */
#include "browser/native_frame.h"

#include <cstdint>
#include <cstring>

namespace quillet::browser {

std::optional<std::string> EncodeFrame(std::string_view body) {
  if (body.size() > kMaxFrameBytes) return std::nullopt;
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string frame(kFrameHeaderBytes + body.size(), '\0');
  // Copies the 32-bit length in the machine's byte order; for example, a 5-byte body gives a
  // 9-byte frame.
  std::memcpy(frame.data(), &length, kFrameHeaderBytes);
  std::memcpy(frame.data() + kFrameHeaderBytes, body.data(), body.size());
  return frame;
}

void FrameReader::Feed(std::string_view bytes) {
  if (broken_) return;
  // Drop what was handed out before growing, so the buffer never holds more than
  // one frame and a piece beyond what it needs.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

FrameReader::Result FrameReader::Next(std::string& body) {
  if (broken_) return Result::kTooLarge;
  // start_ marks the first byte not yet handed out; bytes before it are dropped on the next Feed.
  const std::size_t available = buffer_.size() - start_;
  if (available < kFrameHeaderBytes) return Result::kNeedMore;
  std::uint32_t length = 0;
  std::memcpy(&length, buffer_.data() + start_, kFrameHeaderBytes);
  // Past the limit, the frame boundaries are lost, so the buffer is freed and every later call
  // reports kTooLarge.
  if (length > kMaxFrameBytes) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return Result::kTooLarge;
  }
  if (available - kFrameHeaderBytes < length) return Result::kNeedMore;
  body.assign(buffer_, start_ + kFrameHeaderBytes, length);
  start_ += kFrameHeaderBytes + length;
  // When every byte has been consumed, the buffer is emptied at once, so the next Feed has nothing
  // to shift.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return Result::kFrame;
}

}  // namespace quillet::browser
