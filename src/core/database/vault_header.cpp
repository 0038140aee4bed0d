/*
 * Lays out the second format's 65-byte header as fixed offsets holding little-endian integers.
 * EncodeHeader writes it from a Header. ParseHeader reads it back only after checking the magic,
 * version, derivation id, lane count, cipher id, cost and chunk size. The static_asserts tie the
 * header's byte counts to libsodium's pwhash salt and secretstream constants, so the layout and
 * the library cannot disagree. FormatOfFile looks only at a file's first eight bytes to choose
 * between the two formats.
 */
#include "database/vault_header.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "database/database_format.h"

namespace quillet::vault {

static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(kStreamHeaderBytes == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(kKeyBytes == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(kChunkOverhead == crypto_secretstream_xchacha20poly1305_ABYTES);

namespace {

// Offsets of the fields.
constexpr std::size_t kVersionAt = 8;
// Each offset is the previous one plus that field's width: magic 0–7, version 8–9, derivation 10,
// lanes 11, memory 12–15, passes 16–19, salt 20–35, cipher 36, chunk size 37–40, stream header
// 41–64.
constexpr std::size_t kKdfAt = 10;
constexpr std::size_t kLanesAt = 11;
constexpr std::size_t kMemoryAt = 12;
constexpr std::size_t kPassesAt = 16;
constexpr std::size_t kSaltAt = 20;
constexpr std::size_t kCipherAt = 36;
constexpr std::size_t kChunkAt = 37;
constexpr std::size_t kStreamAt = 41;
// The stream header is the last field and ends exactly at the header's end: 41 + 24 = 65, leaving
// no gap or trailing byte.
static_assert(kStreamAt + kStreamHeaderBytes == kHeaderBytes);

// Integers are stored little-endian, so Put16(p, 0x0102) writes 0x02 and then 0x01.
void Put16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Reads p[3] first and shifts it up, so p[0] ends in the lowest byte, mirroring Put32.
std::uint32_t Get32(const std::uint8_t* p) noexcept {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// Both bounds are inclusive. The floor is tested first, so a cost under the floor on one axis and
// over the ceiling on the other reports kBelowFloor.
KdfCheck CheckKdf(const KdfParams& params) noexcept {
  if (params.memoryKiB < kKdfFloor.memoryKiB || params.passes < kKdfFloor.passes) return KdfCheck::kBelowFloor;
  if (params.memoryKiB > kKdfCeiling.memoryKiB || params.passes > kKdfCeiling.passes) return KdfCheck::kAboveCeiling;
  return KdfCheck::kOk;
}

// The version, derivation id, single lane and cipher id come from constants, not from `header`.
// Cost and chunk size are written unchecked, and a value outside ParseHeader's ranges produces a
// file this reader refuses.
HeaderBytes EncodeHeader(const Header& header) noexcept {
  HeaderBytes out{};
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  Put16(&out[kVersionAt], kVersion);
  out[kKdfAt] = kKdfArgon2id13;
  out[kLanesAt] = 1;
  Put32(&out[kMemoryAt], header.kdf.memoryKiB);
  Put32(&out[kPassesAt], header.kdf.passes);
  std::copy(header.salt.begin(), header.salt.end(), out.begin() + kSaltAt);
  out[kCipherAt] = kCipherXChaCha20Poly1305Stream;
  Put32(&out[kChunkAt], header.chunkBytes);
  std::copy(header.stream.begin(), header.stream.end(), out.begin() + kStreamAt);
  return out;
}

bool HasMagic(const std::uint8_t* data, std::size_t size) noexcept {
  return size >= kMagic.size() && std::memcmp(data, kMagic.data(), kMagic.size()) == 0;
}

std::optional<Header> ParseHeader(const std::uint8_t* data, std::size_t size) noexcept {
  // Checking for 65 bytes up front covers every fixed-offset read below.
  if (size < kHeaderBytes || !HasMagic(data, size)) return std::nullopt;
  if (Get16(data + kVersionAt) != kVersion) return std::nullopt;
  if (data[kKdfAt] != kKdfArgon2id13 || data[kLanesAt] != 1) return std::nullopt;
  if (data[kCipherAt] != kCipherXChaCha20Poly1305Stream) return std::nullopt;
  Header header;
  header.kdf = {Get32(data + kMemoryAt), Get32(data + kPassesAt)};
  // The cost is checked before any key is derived, so a file cannot make its reader allocate past
  // the ceiling.
  if (CheckKdf(header.kdf) != KdfCheck::kOk) return std::nullopt;
  header.chunkBytes = Get32(data + kChunkAt);
  if (header.chunkBytes < kMinChunkBytes || header.chunkBytes > kMaxChunkBytes) return std::nullopt;
  std::copy_n(data + kSaltAt, kSaltBytes, header.salt.begin());
  std::copy_n(data + kStreamAt, kStreamHeaderBytes, header.stream.begin());
  return header;
}

}  // namespace quillet::vault

namespace quillet {

// A file that cannot be opened, or that is shorter than the magic, counts as the first format. The
// loop retries on EINTR and stops at end of file or on any other error, including EAGAIN from the
// non-blocking open.
DatabaseFormat FormatOfFile(const std::string& path) {
  // Without blocking on a pipe or device: its reader refuses it afterwards.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return DatabaseFormat::kFormat1;
  std::uint8_t start[vault::kMagic.size()];
  std::size_t have = 0;
  while (have < sizeof start) {
    const ssize_t n = ::read(fd, start + have, sizeof start - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // When `have` is below eight, HasMagic fails on length alone.
  return vault::HasMagic(start, have) ? DatabaseFormat::kFormat2 : DatabaseFormat::kFormat1;
}

}  // namespace quillet
