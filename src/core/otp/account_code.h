#pragma once
// Where an account keeps its one-time code: the second format's field of its own, or
// (the first format's way, and what an upgraded file still carries) a remark line that
// begins with "otpauth://".

#include <optional>
#include <string_view>

#include "database/records.h"
#include "otp/totp.h"

namespace quillet::otp {

// The account's otpauth URI: its one-time-code field, else the first remark line that
// begins with "otpauth://" (in any letter case; the line without its end), else empty.
std::string_view AccountOtpUri(const AccountTexts& texts) noexcept;
// Whether the account has a code to show (a URI that ParseTotp takes).
bool HasOneTimeCode(const AccountTexts& texts);
// The account's parameters, or the refusal of what it holds (kEmpty when nothing).
TotpParse AccountTotp(const AccountTexts& texts);

}  // namespace quillet::otp
