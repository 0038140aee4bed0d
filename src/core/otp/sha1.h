#pragma once
// SHA-1 (FIPS 180-4) and HMAC-SHA-1 (RFC 2104). Only for one-time codes, whose
// standard still computes them over SHA-1 by default; nothing else here may use it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet::otp {

using Sha1Digest = std::array<std::uint8_t, 20>;

// The digest of `size` bytes at `data`.
Sha1Digest Sha1(const void* data, std::size_t size) noexcept;
inline Sha1Digest Sha1(std::string_view bytes) noexcept { return Sha1(bytes.data(), bytes.size()); }

// HMAC-SHA-1 of a message under a key of any length. The key's copies on the stack
// are wiped before it returns.
Sha1Digest HmacSha1(const void* key, std::size_t keySize, const void* message, std::size_t messageSize) noexcept;

}  // namespace quillet::otp
