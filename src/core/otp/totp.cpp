#include "otp/totp.h"

#include <sodium.h>

#include <array>
#include <cstring>

#include "otp/sha1.h"
#include "text/code_page.h"

namespace quillet::otp {
namespace {

constexpr std::string_view kScheme = "otpauth://";
constexpr std::string_view kBlanks = " \t\r\n";

// Only ASCII letters change, and every other byte passes through unchanged, so schemes, parameter
// names and base32 symbols compare without any locale.
char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Text made only of blanks gives an empty view; otherwise the view runs from the first to the last
// non-blank character.
std::string_view Trimmed(std::string_view s) noexcept {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The -1 tells PercentDecoded that an escape is broken.
int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a part of the URI; nullopt for a broken escape.
template <class Text>
std::optional<Text> PercentDecoded(std::string_view s) {
  Text out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // An escape needs two characters after the '%': "%4" at the end has i + 2 == size and is
    // refused.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = HexValue(s[i + 1]);
    const int lo = HexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For example "%2F" gives 2 * 16 + 15 = 47.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in upper-case hex,
// so a space becomes "%20". The unsigned cast makes bytes of 0x80 and above index kHex by their
// two nibbles instead of by negative values.
std::string PercentEncoded(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

// A whole decimal number in [min, max]; nullopt otherwise.
std::optional<std::int64_t> Number(std::string_view s, std::int64_t min, std::int64_t max) noexcept {
  // Twelve digits at most keep v below 10^12, so it cannot overflow before the range check;
  // leading zeros are allowed, and "007" reads as 7.
  if (s.empty() || s.size() > 12) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

TotpParse Refused(TotpRefusal refusal) { return {std::nullopt, refusal}; }

TotpParse ParseUri(std::string_view uri) {
  // The caller has already matched kScheme case-insensitively. The type is the text up to the
  // first '/', or the whole rest when there is no '/'; "hotp" and any other type give kNotTotp.
  std::string_view rest = uri.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  if (!EqualsNoCase(rest.substr(0, slash), "totp")) return Refused(TotpRefusal::kNotTotp);
  // Without a '/', nothing is left, so the '?' check below refuses the URI with kNoSecret.
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const std::size_t question = rest.find('?');
  if (question == std::string_view::npos) return Refused(TotpRefusal::kNoSecret);

  TotpParameters p;
  const std::optional<std::string> label = PercentDecoded<std::string>(rest.substr(0, question));
  if (!label) return Refused(TotpRefusal::kBadUri);
  std::string labelIssuer;
  // A label such as "Issuer: account" is split at its first colon and both parts are trimmed. The
  // part before the colon is used only when there is no issuer= parameter.
  if (const std::size_t colon = label->find(':'); colon != std::string::npos) {
    labelIssuer = Trimmed(std::string_view(*label).substr(0, colon));
    p.label = Trimmed(std::string_view(*label).substr(colon + 1));
  } else {
    p.label = *label;
  }

  std::string_view query = rest.substr(question + 1);
  // A fragment after '#' is not part of the query.
  if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  // Slots follow kNames: 0 secret, 1 issuer, 2 algorithm, 3 digits, 4 period. A name given twice
  // is refused, and a name without '=' gets an empty value.
  bool seen[5] = {};
  std::optional<SecureString> secretText;
  std::string algorithm, digits, period;
  bool hasIssuer = false;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    static constexpr std::string_view kNames[] = {"secret", "issuer", "algorithm", "digits", "period"};
    int which = -1;
    for (int i = 0; i < 5; ++i) {
      if (EqualsNoCase(name, kNames[i])) which = i;
    }
    if (which < 0) continue;  // image=, counter= and the like: not ours to read
    if (seen[which]) return Refused(TotpRefusal::kBadUri);
    seen[which] = true;
    if (which == 0) {
      // The secret is decoded straight into a SecureString, so its text never sits in an ordinary
      // std::string.
      secretText = PercentDecoded<SecureString>(raw);
      if (!secretText) return Refused(TotpRefusal::kBadUri);
      continue;
    }
    const std::optional<std::string> value = PercentDecoded<std::string>(raw);
    if (!value) return Refused(TotpRefusal::kBadUri);
    switch (which) {
      case 1:
        p.issuer = *value;
        hasIssuer = true;
        break;
      case 2:
        algorithm = *value;
        break;
      case 3:
        digits = *value;
        break;
      default:
        period = *value;
        break;
    }
  }
  // A missing or blank-only secret is kNoSecret, while one that is present but not base32 is
  // kBadSecret.
  if (!secretText || Trimmed(*secretText).empty()) return Refused(TotpRefusal::kNoSecret);
  std::optional<SecureBytes> secret = DecodeBase32(*secretText);
  if (!secret || secret->empty()) return Refused(TotpRefusal::kBadSecret);
  p.secret = std::move(*secret);
  if (!hasIssuer) p.issuer = labelIssuer;
  // Values are checked only after the whole query is read, so refusals come in a fixed order
  // (secret, algorithm, digits, period) whatever order the query uses. An absent parameter keeps
  // its default from TotpParameters.
  if (seen[2]) {
    if (EqualsNoCase(algorithm, "SHA1")) {
      p.algorithm = HashAlgorithm::kSha1;
    } else if (EqualsNoCase(algorithm, "SHA256")) {
      p.algorithm = HashAlgorithm::kSha256;
    } else if (EqualsNoCase(algorithm, "SHA512")) {
      p.algorithm = HashAlgorithm::kSha512;
    } else {
      return Refused(TotpRefusal::kBadAlgorithm);
    }
  }
  if (seen[3]) {
    const auto n = Number(digits, kMinDigits, kMaxDigits);
    if (!n) return Refused(TotpRefusal::kBadDigits);
    p.digits = static_cast<int>(*n);
  }
  if (seen[4]) {
    const auto n = Number(period, 1, kMaxPeriod);
    if (!n) return Refused(TotpRefusal::kBadPeriod);
    p.period = *n;
  }
  return {std::move(p), TotpRefusal::kNone};
}

// The message authentication code of the counter under the secret.
SecureBytes Hmac(const TotpParameters& p, const std::uint8_t (&counter)[8]) {
  // The key may be of any length. The MAC is 20, 32 or 64 bytes for SHA-1, SHA-256 and SHA-512;
  // the libsodium state holds key material and is wiped after use.
  SecureBytes mac;
  switch (p.algorithm) {
    case HashAlgorithm::kSha1: {
      Sha1Digest d = HmacSha1(p.secret.data(), p.secret.size(), counter, sizeof counter);
      mac.assign(d.begin(), d.end());
      SecureWipe(d.data(), d.size());
      break;
    }
    case HashAlgorithm::kSha256: {
      crypto_auth_hmacsha256_state state;
      mac.resize(crypto_auth_hmacsha256_BYTES);
      crypto_auth_hmacsha256_init(&state, p.secret.data(), p.secret.size());
      crypto_auth_hmacsha256_update(&state, counter, sizeof counter);
      crypto_auth_hmacsha256_final(&state, mac.data());
      SecureWipe(&state, sizeof state);
      break;
    }
    case HashAlgorithm::kSha512: {
      crypto_auth_hmacsha512_state state;
      mac.resize(crypto_auth_hmacsha512_BYTES);
      crypto_auth_hmacsha512_init(&state, p.secret.data(), p.secret.size());
      crypto_auth_hmacsha512_update(&state, counter, sizeof counter);
      crypto_auth_hmacsha512_final(&state, mac.data());
      SecureWipe(&state, sizeof state);
      break;
    }
  }
  return mac;
}

}  // namespace

// Each symbol adds 5 bits and a byte is emitted whenever 8 or more bits are held, so at most 12
// bits ever wait in buffer. For example, 5 symbols give 25 bits: 3 bytes, with 1 bit left over.
std::optional<SecureBytes> DecodeBase32(std::string_view text) {
  SecureBytes out;
  out.reserve(text.size() * 5 / 8 + 1);
  std::uint32_t buffer = 0;
  int bits = 0;
  std::size_t symbols = 0;
  bool padding = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '-' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    // After a '=', blanks are still skipped, but any further symbol makes the text invalid.
    if (padding) return std::nullopt;  // '=' only at the end
    const char u = Upper(c);
    int v;
    if (u >= 'A' && u <= 'Z') {
      v = u - 'A';
    } else if (u >= '2' && u <= '7') {
      v = u - '2' + 26;
    } else {
      return std::nullopt;
    }
    buffer = (buffer << 5) | static_cast<std::uint32_t>(v);
    bits += 5;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits));
      buffer &= (1u << bits) - 1;
    }
  }
  // This clears the secret's leftover bits.
  buffer = 0;
  // 1, 3 or 6 symbols after the last whole group encode no whole byte string.
  const std::size_t tail = symbols % 8;
  // Eight symbols carry 40 bits, or 5 bytes; tails of 2, 4, 5 and 7 symbols end 1, 2, 3 and 4
  // bytes exactly. Tails of 1, 3 and 6 (5, 15 or 30 bits) cannot come from any byte string.
  if (tail == 1 || tail == 3 || tail == 6) return std::nullopt;
  return out;
}

// The inverse of DecodeBase32, without '=' padding. For example, 3 bytes are 24 bits: four full
// symbols, then the last 4 bits shifted left by one make a fifth.
SecureString EncodeBase32(const std::uint8_t* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  SecureString out;
  out.reserve((size * 8 + 4) / 5);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < size; ++i) {
    buffer = (buffer << 8) | data[i];
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.push_back(kAlphabet[(buffer >> bits) & 31]);
    }
    buffer &= (1u << bits) - 1;
  }
  if (bits > 0) out.push_back(kAlphabet[(buffer << (5 - bits)) & 31]);
  buffer = 0;
  return out;
}

TotpParse ParseTotp(std::string_view text) {
  const std::string_view t = Trimmed(text);
  if (t.empty()) return Refused(TotpRefusal::kEmpty);
  if (t.size() >= kScheme.size() && EqualsNoCase(t.substr(0, kScheme.size()), kScheme)) return ParseUri(t);
  if (t.find("://") != std::string_view::npos) return Refused(TotpRefusal::kNotTotp);
  // A bare secret keeps the TotpParameters defaults: SHA1, 6 digits, 30 seconds.
  std::optional<SecureBytes> secret = DecodeBase32(t);
  if (!secret || secret->empty()) return Refused(TotpRefusal::kBadSecret);
  TotpParameters p;
  p.secret = std::move(*secret);
  return {std::move(p), TotpRefusal::kNone};
}

TotpSetup MakeTotpUri(std::string_view entered, std::string_view label) {
  TotpParse parsed = ParseTotp(entered);
  // The text is validated before anything is built, so a refused entry yields an empty uri.
  if (!parsed) return {SecureString(), parsed.refusal};
  const std::string_view t = Trimmed(entered);
  // A URI is stored as entered, only trimmed, with its parameters not rewritten.
  if (t.size() >= kScheme.size() && EqualsNoCase(t.substr(0, kScheme.size()), kScheme)) return {SecureString(t)};
  SecureString uri("otpauth://totp/");
  uri += PercentEncoded(text::AnsiToUtf8Lossy(label));
  uri += "?secret=";
  // Re-encoding the decoded bytes gives upper case with no blanks, dashes or padding.
  uri += EncodeBase32(parsed.parameters->secret.data(), parsed.parameters->secret.size());
  return {std::move(uri)};
}

SecureString TotpCode(const TotpParameters& parameters, std::int64_t unixTime) {
  // For example, period 30 at time 59 gives step 1 and at time 60 gives step 2; a time of 0 or
  // earlier gives step 0.
  const std::uint64_t step =
      unixTime <= 0 ? 0 : static_cast<std::uint64_t>(unixTime) / static_cast<std::uint64_t>(parameters.period);
  std::uint8_t counter[8];
  // The counter is the step as 8 bytes, most significant byte first.
  for (int i = 0; i < 8; ++i) counter[i] = static_cast<std::uint8_t>(step >> (56 - 8 * i));
  const SecureBytes mac = Hmac(parameters, counter);
  // The low nibble of the last MAC byte picks an offset from 0 to 15. The four bytes read end at
  // offset + 3, which is at most 18, inside even the 20-byte SHA-1 MAC.
  const std::size_t offset = mac.back() & 0x0F;
  // Masking the top bit keeps the value below 2^31.
  std::uint32_t binary = (static_cast<std::uint32_t>(mac[offset]) & 0x7F) << 24 |
                         static_cast<std::uint32_t>(mac[offset + 1]) << 16 |
                         static_cast<std::uint32_t>(mac[offset + 2]) << 8 | mac[offset + 3];
  std::uint32_t modulus = 1;
  // The largest modulus, 10^8 for 8 digits, fits in 32 bits.
  for (int i = 0; i < parameters.digits; ++i) modulus *= 10;
  std::uint32_t value = binary % modulus;
  // Digits are filled from the right, so leading zeros stay: a value of 42 with 6 digits becomes
  // "000042".
  SecureString code(static_cast<std::size_t>(parameters.digits), '0');
  for (int i = parameters.digits - 1; i >= 0; --i) {
    code[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  binary = 0;
  return code;
}

std::int64_t TotpSecondsLeft(const TotpParameters& parameters, std::int64_t unixTime) noexcept {
  const std::int64_t t = unixTime < 0 ? 0 : unixTime;
  // With period 30, time 59 leaves 1 second and time 60 leaves 30.
  return parameters.period - t % parameters.period;
}

const char* DescribeTotpRefusal(TotpRefusal refusal) noexcept {
  switch (refusal) {
    case TotpRefusal::kNone:
      return "";
    case TotpRefusal::kEmpty:
      return "no one-time code secret was given";
    case TotpRefusal::kNotTotp:
      return "this is not a time-based one-time code (an otpauth://totp/ URI or a base32 secret)";
    case TotpRefusal::kBadUri:
      return "the otpauth URI is broken (a bad %-escape or a parameter given twice)";
    case TotpRefusal::kNoSecret:
      return "the otpauth URI has no secret";
    case TotpRefusal::kBadSecret:
      return "the secret is not base32 (letters A-Z and digits 2-7)";
    case TotpRefusal::kBadAlgorithm:
      return "the algorithm must be SHA1, SHA256 or SHA512";
    case TotpRefusal::kBadDigits:
      return "a code must have 6, 7 or 8 digits";
    case TotpRefusal::kBadPeriod:
      return "the period must be a whole number of seconds from 1 to 86400";
  }
  // Reached only for a value outside the enumerators.
  return "the one-time code setup is not valid";
}

int TotpRefusalMessage(TotpRefusal refusal) noexcept {
  // kEmpty maps to 62810 and each later refusal to the next ID, up to kBadPeriod at 62817; kNone
  // gives 0.
  return refusal == TotpRefusal::kNone ? 0 : 62810 + static_cast<int>(refusal) - 1;
}

}  // namespace quillet::otp
