#include "text/code_page.h"

#include <iconv.h>

#include <algorithm>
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

// The thread's descriptor for converting `from` into `to`, in its initial state.
iconv_t Descriptor(const char* to, const char* from) {
  thread_local Descriptors descriptors;
  return descriptors.Get(to, from);
}

// Converts with iconv; `lossy` replaces a bad input sequence by `replacement` and
// skips one byte, otherwise the first bad sequence fails the conversion. Passwords
// pass through here, so every buffer is wiped when it is released.
std::optional<SecureString> Convert(const char* to, const char* from, std::string_view in, bool lossy,
                                    std::string_view replacement = {}) {
  // Both sides of every conversion here (UTF-8 and the code page) keep ASCII as it
  // is: most names need no conversion at all, which matters for a large database.
  if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return SecureString(in);
  }
  iconv_t cd = Descriptor(to, from);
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
    const std::size_t r =
        srcLeft != 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft) : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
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

// Unicode simple lower-case mapping of the scripts the code page holds letters of.
char32_t SimpleLower(char32_t c) {
  const auto between = [c](char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
  if (between(U'A', U'Z')) return c + 0x20;
  if (c < 0xC0) return c;
  if (between(0xC0, 0xDE) && c != 0xD7) return c + 0x20;             // Latin-1, not ×
  if (c == 0x130) return U'i';                                       // İ
  if (between(0x100, 0x137) || between(0x14A, 0x177)) return c | 1;  // Latin Extended-A pairs
  if (between(0x139, 0x148) || between(0x179, 0x17E)) return (c & 1) != 0 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c == 0x386) return 0x3AC;  // Greek with tonos
  if (between(0x388, 0x38A)) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (between(0x38E, 0x38F)) return c + 0x3F;
  if (between(0x391, 0x3AB) && c != 0x3A2) return c + 0x20;  // Greek capitals
  if (between(0x400, 0x40F)) return c + 0x50;                // Cyrillic Ѐ ... Џ
  if (between(0x410, 0x42F)) return c + 0x20;                // Cyrillic А ... Я
  if (between(0x460, 0x481) || between(0x48A, 0x4BF) || between(0x4D0, 0x52F)) return c | 1;
  if (c == 0x4C0) return 0x4CF;
  if (between(0x4C1, 0x4CE)) return (c & 1) != 0 ? c + 1 : c;
  if (between(0xFF21, 0xFF3A)) return c + 0x20;  // full-width Ａ ... Ｚ
  return c;
}

}  // namespace

FoldedText CaseFolded(std::string_view ansi) {
  FoldedText out;
  out.reserve(ansi.size());
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  for (std::size_t i = 0; i < ansi.size();) {
    const auto lead = static_cast<unsigned char>(ansi[i]);
    if (lead < 0x80) {
      out.push_back(SimpleLower(lead));
      ++i;
      continue;
    }
    // A multi-byte character, decoded on its own; what does not decode stands for
    // its first byte.
    const std::size_t n = CharLength(ansi, i);
    char32_t code = 0x110000 + lead;
    if (n > 1) {
      if (cd == reinterpret_cast<iconv_t>(-1)) cd = Descriptor("UTF-32LE", kCodePage);
      unsigned char decoded[8] = {};
      char* src = const_cast<char*>(ansi.data() + i);
      std::size_t srcLeft = n;
      char* dst = reinterpret_cast<char*>(decoded);
      std::size_t dstLeft = sizeof decoded;
      const bool open = cd != reinterpret_cast<iconv_t>(-1);
      if (open && iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) && srcLeft == 0 &&
          dstLeft == sizeof decoded - 4) {
        code = SimpleLower(static_cast<char32_t>(decoded[0] | decoded[1] << 8 | decoded[2] << 16 | decoded[3] << 24));
      } else if (open) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      }
      SecureWipe(decoded, sizeof decoded);
    }
    out.push_back(code);
    i += code >= 0x110000 ? 1 : n;
  }
  return out;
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
