#pragma once
// MD5 (RFC 1321) and the digest tool built on it: digests of files and of texts,
// their hexadecimal form, and the rule that compares a digest with a check value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::tools {

using Md5Digest = std::array<std::uint8_t, 16>;

// Streaming MD5: Update any number of times, then Final once. Final leaves the
// object ready for a new message.
class Md5 {
 public:
  Md5() { Reset(); }
  void Reset();
  void Update(const void* data, std::size_t size);
  Md5Digest Final();

 private:
  std::uint32_t state_[4];
  std::uint64_t length_;  // bytes hashed so far
  std::uint8_t pending_[64];
  std::size_t pendingSize_;
};

Md5Digest Md5Of(std::string_view bytes);

// The 16 bytes as 32 hexadecimal digits, in upper or lower case.
std::string Md5Hex(const Md5Digest& digest, bool upperCase);

enum class Md5FileResult { kOk, kCannotOpen, kReadFailed, kStopped };

// Hears, after every piece read, the bytes digested so far and the file's size at
// the start; answering false stops the digest (kStopped).
using Md5FileProgress = std::function<bool(std::int64_t done, std::int64_t size)>;

// Digest of a file's content, read in a streaming pass with a fixed amount of
// memory whatever the file's size.
Md5FileResult Md5OfFile(const std::string& path, Md5Digest& digest, const Md5FileProgress& progress = {});

// Digest of a text given in UTF-8: the bytes digested are the text in the system's
// multi-byte code page. nullopt when the text is not valid UTF-8.
std::optional<Md5Digest> Md5OfText(std::string_view utf8);

// Comparison of a shown digest with a check value, both code-page texts: equal
// without regard to letter case (text::CaseFolded, so full-width, Greek and Cyrillic
// letters too), character by character, once the check value has lost the spaces and
// tabs around it (as a value pasted from a web page or a checksum file brings them).
bool Md5Matches(std::string_view shown, std::string_view checkValue);

}  // namespace quillet::tools
