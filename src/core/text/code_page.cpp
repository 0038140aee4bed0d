#include "text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "secure/wipe.h"

namespace quillet::text {
namespace {

// A conversion descriptor for each pair of code sets, opened once per thread: opening
// one looks the pair up among the installed converters, which costs more than
// converting a name. Each use starts from the initial shift state.
class Descriptors {
 public:
  ~Descriptors() {
    for (const Entry& e : entries_) iconv_close(e.cd);
  }
  iconv_t Get(const char* to, const char* from) {
    for (const Entry& e : entries_) {
      if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
    return cd;
  }

 private:
  struct Entry {
    const char* to;  // string literals of the callers
    const char* from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

// Converts with iconv; `lossy` replaces a bad input sequence by `replacement` and
// skips one byte, otherwise the first bad sequence fails the conversion. Passwords
// pass through here, so every buffer is wiped when it is released.
std::optional<SecureString> Convert(const char* to, const char* from, std::string_view in, bool lossy,
                                    std::string_view replacement = {}) {
  thread_local Descriptors descriptors;
  iconv_t cd = descriptors.Get(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  SecureString out;
  out.reserve(4 * in.size() + 16);  // enough for any conversion here, so it never moves
  std::vector<char, WipingAllocator<char>> chunk(4 * in.size() + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  bool ok = true;
  while (true) {
    char* dst = chunk.data();
    std::size_t dstLeft = chunk.size();
    // A final call with no input flushes any pending shift state.
    const std::size_t r = srcLeft != 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                       : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk.data(), chunk.size() - dstLeft);
    if (r != static_cast<std::size_t>(-1)) {
      if (srcLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut off by the end of the input).
    if (!lossy) {
      ok = false;
      break;
    }
    out.append(replacement);
    ++src;
    --srcLeft;
  }
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

namespace {
std::optional<std::string> Plain(const std::optional<SecureString>& s) {
  if (!s) return std::nullopt;
  return std::string(s->data(), s->size());
}
}  // namespace

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) { return Plain(Convert(kCodePage, "UTF-8", utf8, false)); }

std::optional<SecureString> Utf8ToAnsiSecret(std::string_view utf8) { return Convert(kCodePage, "UTF-8", utf8, false); }

std::optional<std::string> AnsiToUtf8(std::string_view ansi) { return Plain(Convert("UTF-8", kCodePage, ansi, false)); }

std::optional<SecureString> AnsiToUtf8Secret(std::string_view ansi) { return Convert("UTF-8", kCodePage, ansi, false); }

std::string AnsiToUtf8Lossy(std::string_view ansi) {
  return Plain(Convert("UTF-8", kCodePage, ansi, true, "\xEF\xBF\xBD")).value_or(std::string());
}

std::size_t CharLength(std::string_view s, std::size_t pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x81 || lead == 0xFF) return 1;
  if (pos + 1 >= s.size()) return 1;
  const unsigned char second = byte(pos + 1);
  if (second >= 0x30 && second <= 0x39) return pos + 3 < s.size() ? 4 : 1;
  return 2;
}

namespace {
template <class Map>
std::string MapAscii(std::string_view s, Map map) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLength(out, i);
    if (n == 1) out[i] = map(out[i]);
    i += n;
  }
  return out;
}
}  // namespace

std::string AnsiToLower(std::string_view s) {
  return MapAscii(s, [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
}

std::string AnsiToUpper(std::string_view s) {
  return MapAscii(s, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
}

}  // namespace quillet::text
