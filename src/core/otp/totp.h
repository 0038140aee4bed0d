#pragma once
// Time-based one-time codes (RFC 6238): the parameters in an otpauth:// URI (the Key
// Uri Format: otpauth://totp/LABEL?secret=BASE32&issuer=…&algorithm=…&digits=…&period=…)
// or a bare base32 secret, and the code for a moment.
//
// Counter-based codes (otpauth://hotp/) are refused: a counter would have to be
// written back after every use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "secure/wipe.h"

namespace quillet::otp {

enum class HashAlgorithm { kSha1, kSha256, kSha512 };

struct TotpParameters {
  SecureBytes secret;  // the key, decoded from base32; never empty
  HashAlgorithm algorithm = HashAlgorithm::kSha1;
  int digits = 6;            // 6 ... 8
  std::int64_t period = 30;  // seconds, 1 ... kMaxPeriod
  std::string issuer;        // percent-decoded, as the URI gave it (empty when none)
  std::string label;         // the label's account part, percent-decoded (empty when none)
};

inline constexpr std::int64_t kMaxPeriod = 24 * 60 * 60;
inline constexpr int kMinDigits = 6;
inline constexpr int kMaxDigits = 8;

// Why a text is not a one-time code's setup.
enum class TotpRefusal {
  kNone,
  kEmpty,         // nothing given
  kNotTotp,       // an otpauth URI of another kind (hotp), or not an otpauth URI nor base32 at all
  kBadUri,        // a broken URI: bad percent escape, a parameter given twice, no '?'
  kNoSecret,      // a URI without secret=
  kBadSecret,     // the secret is not base32 (A-Z, 2-7; spaces, '-' and '=' padding allowed)
  kBadAlgorithm,  // algorithm= other than SHA1, SHA256, SHA512
  kBadDigits,     // digits= other than 6, 7, 8
  kBadPeriod,     // period= not a whole number of seconds in 1 ... kMaxPeriod
};

struct TotpParse {
  std::optional<TotpParameters> parameters;  // set exactly when refusal is kNone
  TotpRefusal refusal = TotpRefusal::kNone;
  explicit operator bool() const noexcept { return parameters.has_value(); }
};

// Reads an otpauth://totp/ URI (scheme and parameter names in any letter case,
// surrounding blanks ignored) or a bare base32 secret (the defaults then: SHA1,
// 6 digits, 30 seconds).
TotpParse ParseTotp(std::string_view text);

// What to store for what a person entered: an otpauth URI as given (blanks trimmed),
// a bare secret as otpauth://totp/LABEL?secret=SECRET (LABEL percent-encoded, the
// secret in upper case without blanks or padding). The refusal when it does not parse;
// nothing is made then.
struct TotpSetup {
  SecureString uri;
  TotpRefusal refusal = TotpRefusal::kNone;
};
TotpSetup MakeTotpUri(std::string_view entered, std::string_view label);

// The code at `unixTime` (seconds since 1970-01-01 UTC): `digits` decimal digits,
// leading zeros kept. A time before 1970 counts as 0.
SecureString TotpCode(const TotpParameters& parameters, std::int64_t unixTime);
// Seconds until the code of `unixTime` changes: 1 ... period.
std::int64_t TotpSecondsLeft(const TotpParameters& parameters, std::int64_t unixTime) noexcept;

// An English sentence about a refusal, e.g. "the secret is not base32 (letters A-Z and
// digits 2-7)". Holds nothing of the text refused.
const char* DescribeTotpRefusal(TotpRefusal refusal) noexcept;
// The string ID of the same sentence in the resource sets (62810 ...).
int TotpRefusalMessage(TotpRefusal refusal) noexcept;

// Base32 (RFC 4648, upper or lower case; blanks, '-' and trailing '=' ignored);
// nullopt for any other character or a dangling group.
std::optional<SecureBytes> DecodeBase32(std::string_view text);
SecureString EncodeBase32(const std::uint8_t* data, std::size_t size);

}  // namespace quillet::otp
