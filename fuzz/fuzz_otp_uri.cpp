// Feeds arbitrary text to the one-time code's setup reader (pasted by a person, or
// brought in by an import). Whatever it takes must make a code of the stated length,
// and the URI made of it must read back to the same secret and parameters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "otp/totp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet::otp;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TotpParse parsed = ParseTotp(text);
  const TotpSetup setup = MakeTotpUri(text, "label");
  if (static_cast<bool>(parsed) != (setup.refusal == TotpRefusal::kNone)) std::abort();
  if (!parsed) {
    if (parsed.refusal == TotpRefusal::kNone || !setup.uri.empty()) std::abort();
    return 0;
  }
  const TotpParameters& p = *parsed.parameters;
  if (p.secret.empty() || p.digits < kMinDigits || p.digits > kMaxDigits || p.period < 1 || p.period > kMaxPeriod)
    std::abort();
  const std::int64_t times[] = {0, 59, 1111111109, 20000000000, INT64_MAX};
  for (const std::int64_t t : times) {
    if (TotpCode(p, t).size() != static_cast<std::size_t>(p.digits)) std::abort();
    const std::int64_t left = TotpSecondsLeft(p, t);
    if (left < 1 || left > p.period) std::abort();
  }
  const TotpParse again = ParseTotp(setup.uri);
  if (!again || again.parameters->secret != p.secret || again.parameters->algorithm != p.algorithm ||
      again.parameters->digits != p.digits || again.parameters->period != p.period)
    std::abort();
  return 0;
}
