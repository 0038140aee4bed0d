#pragma once
// The browser messages' encryption: libsodium's crypto_box (X25519, XSalsa20-Poly1305)
// between the extension's key pair and one the window makes per connection, with
// 24-byte nonces and everything carried as standard Base64 with padding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::browser {

inline constexpr std::size_t kBoxKeyBytes = 32;
inline constexpr std::size_t kBoxNonceBytes = 24;

using PublicKey = std::array<std::uint8_t, kBoxKeyBytes>;
using Nonce = std::array<std::uint8_t, kBoxNonceBytes>;

// A key pair made from the system's generator; its secret half is wiped when the
// pair goes.
class BoxKeyPair {
 public:
  BoxKeyPair();
  ~BoxKeyPair();
  BoxKeyPair(const BoxKeyPair&) = delete;
  BoxKeyPair& operator=(const BoxKeyPair&) = delete;

  const PublicKey& Public() const { return public_; }
  // Encrypts `plain` for `peer` under `nonce`; the Base64 of the box.
  std::string Seal(std::string_view plain, const Nonce& nonce, const PublicKey& peer) const;
  // Opens the Base64 box `sealed` from `peer`; nullopt when it is not Base64, too
  // short, or does not authenticate (a wrong key, a changed byte).
  std::optional<std::string> Open(std::string_view sealed, const Nonce& nonce, const PublicKey& peer) const;

 private:
  PublicKey public_{};
  std::array<std::uint8_t, 32> secret_{};
};

// Fails with std::runtime_error when libsodium cannot start (no system generator).
void InitSodium();

std::string ToBase64(const std::uint8_t* data, std::size_t size);
template <std::size_t N>
std::string ToBase64(const std::array<std::uint8_t, N>& bytes) {
  return ToBase64(bytes.data(), N);
}
// Standard Base64 with padding; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text);
// The Base64 text of exactly N bytes, else nullopt.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FixedFromBase64(std::string_view text) {
  auto bytes = FromBase64(text);
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = (*bytes)[i];
  return out;
}

// The nonce of an answer: the request's nonce plus one, read as a little-endian number
// (libsodium's sodium_increment), wrapping at the top.
Nonce IncrementedNonce(Nonce nonce);
Nonce RandomNonce();

// Lower-case hex of random bytes, for identifiers that must not be guessed.
std::string RandomHex(std::size_t bytes);

}  // namespace quillet::browser
