/*
 * Finds an account's otpauth URI, preferring its dedicated field over a remark line, and hands
 * that URI to ParseTotp.
 */
#include "otp/account_code.h"

namespace quillet::otp {
namespace {

constexpr std::string_view kScheme = "otpauth://";

bool StartsWithScheme(std::string_view line) noexcept {
  if (line.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = line[i];
    // Only ASCII capitals are folded, which is all the scheme's letters need.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view AccountOtpUri(const AccountTexts& texts) noexcept {
  // A non-empty field wins even when a remark also holds a URI.
  if (!texts.oneTimeCode.empty()) return texts.oneTimeCode;
  std::string_view remark = texts.remark;
  while (!remark.empty()) {
    const std::size_t end = remark.find('\n');
    std::string_view line = remark.substr(0, end);
    // A line that ends in CR LF loses its CR, so the URI has no trailing control character; the
    // returned view points into `texts`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && StartsWithScheme(line.substr(first))) return line.substr(first);
    if (end == std::string_view::npos) break;
    remark.remove_prefix(end + 1);
  }
  return {};
}

bool HasOneTimeCode(const AccountTexts& texts) { return static_cast<bool>(AccountTotp(texts)); }

TotpParse AccountTotp(const AccountTexts& texts) { return ParseTotp(AccountOtpUri(texts)); }

}  // namespace quillet::otp
