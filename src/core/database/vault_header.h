#pragma once
// The header of a second-format database file: 65 bytes that say how the key is
// derived and how the body is encrypted. The whole header is authenticated as the
// additional data of the body's first chunk. docs/database-format-2.md describes it
// byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillet::vault {

inline constexpr std::array<std::uint8_t, 8> kMagic = {'Q', 'U', 'I', 'L', 'L', 'E', 'T', 0x1A};
inline constexpr std::uint16_t kVersion = 2;
inline constexpr std::uint8_t kKdfArgon2id13 = 1;
inline constexpr std::uint8_t kCipherXChaCha20Poly1305Stream = 1;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kStreamHeaderBytes = 24;
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kHeaderBytes = 65;
// What each chunk adds to its plain bytes: one tag byte and a 16-byte authenticator.
inline constexpr std::size_t kChunkOverhead = 17;
// Plain bytes per chunk: every chunk but the last holds exactly this many.
inline constexpr std::uint32_t kDefaultChunkBytes = 64 * 1024;
inline constexpr std::uint32_t kMinChunkBytes = 1024;
inline constexpr std::uint32_t kMaxChunkBytes = 16 * 1024 * 1024;

using Salt = std::array<std::uint8_t, kSaltBytes>;
using StreamHeader = std::array<std::uint8_t, kStreamHeaderBytes>;

// The cost of the key derivation (Argon2id, one lane): memory in KiB and passes.
struct KdfParams {
  std::uint32_t memoryKiB = 0;
  std::uint32_t passes = 0;
  bool operator==(const KdfParams&) const = default;
};
inline constexpr KdfParams kDefaultKdf{64 * 1024, 3};
// Below this a stolen file is too cheap to try passwords on: refused for new keys
// and in files.
inline constexpr KdfParams kKdfFloor{19 * 1024, 2};
// Above this a file could make its reader allocate or compute without end: refused too.
inline constexpr KdfParams kKdfCeiling{4 * 1024 * 1024, 100};

enum class KdfCheck { kOk, kBelowFloor, kAboveCeiling };
KdfCheck CheckKdf(const KdfParams& params) noexcept;

struct Header {
  KdfParams kdf;
  Salt salt{};
  std::uint32_t chunkBytes = kDefaultChunkBytes;
  StreamHeader stream{};
};

using HeaderBytes = std::array<std::uint8_t, kHeaderBytes>;
HeaderBytes EncodeHeader(const Header& header) noexcept;
// The header at the start of `data`; nullopt when the bytes are not a header this
// version reads: another magic or version, an unknown derivation or cipher, a cost
// outside the floor and ceiling, a chunk size outside its range, too few bytes.
std::optional<Header> ParseHeader(const std::uint8_t* data, std::size_t size) noexcept;
// Whether the bytes begin with the magic (whatever follows it).
bool HasMagic(const std::uint8_t* data, std::size_t size) noexcept;

}  // namespace quillet::vault
