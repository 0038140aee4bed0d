/*
 * Implements crypto_box sealing, Base64 conversion, random nonces and random identifiers for the
 * browser messages, all through libsodium. Functions that draw randomness call InitSodium first,
 * which throws when libsodium cannot start. Seal and Open convert their boxes to and from Base64,
 * so callers handle only text.
 */
#include "browser/box_crypto.h"

#include <sodium.h>

#include <stdexcept>

namespace quillet::browser {

void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

BoxKeyPair::BoxKeyPair() {
  InitSodium();
  crypto_box_keypair(public_.data(), secret_.data());
}

BoxKeyPair::~BoxKeyPair() { sodium_memzero(secret_.data(), secret_.size()); }

std::string BoxKeyPair::Seal(std::string_view plain, const Nonce& nonce, const PublicKey& peer) const {
  // The box is the ciphertext plus crypto_box_MACBYTES of tag; a failed encryption returns an
  // empty string instead of throwing.
  std::vector<std::uint8_t> box(plain.size() + crypto_box_MACBYTES);
  if (crypto_box_easy(box.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce.data(),
                      peer.data(), secret_.data()) != 0) {
    return {};
  }
  return ToBase64(box.data(), box.size());
}

std::optional<std::string> BoxKeyPair::Open(std::string_view sealed, const Nonce& nonce, const PublicKey& peer) const {
  const auto box = FromBase64(sealed);
  if (!box || box->size() < crypto_box_MACBYTES) return std::nullopt;
  // Input shorter than the tag is refused above, so this size cannot underflow.
  std::string plain(box->size() - crypto_box_MACBYTES, '\0');
  if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box->data(), box->size(), nonce.data(),
                           peer.data(), secret_.data()) != 0) {
    return std::nullopt;
  }
  return plain;
}

std::string ToBase64(const std::uint8_t* data, std::size_t size) {
  // The length counts the trailing zero libsodium writes: 32 bytes give 44 characters plus 1.
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
  // Leaves room for 3 bytes per 4 characters plus slack; a 44-character key decodes into a 36-byte
  // buffer that shrinks to 32. Requiring end to reach the text's end refuses trailing characters
  // that are not Base64.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

Nonce IncrementedNonce(Nonce nonce) {
  sodium_increment(nonce.data(), nonce.size());
  return nonce;
}

Nonce RandomNonce() {
  InitSodium();
  Nonce nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

std::string RandomHex(std::size_t bytes) {
  InitSodium();
  std::vector<std::uint8_t> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // Allows two hex digits per byte plus the zero sodium_bin2hex writes, which pop_back drops: 16
  // bytes give 32 characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace quillet::browser
