/*
 * Reads and writes second-format files. EncryptBody encodes the records and seals them chunk by
 * chunk behind the header with a libsodium secret stream, and SaveFile writes those bytes
 * atomically and can record the written file's identity. LoadFile and DecryptBytes share
 * DecryptStream, feeding it a ReadNext that pulls bytes from a descriptor or a buffer and a
 * PlainRoom that supplies the plain body's memory, from the record arena or a local buffer.
 * DerivedKey caches the Argon2id key with the text, cost and salt it came from, and DecryptStream
 * derives again only when these differ from the file header's.
 */
#include "database/vault_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "database/psw_serializer.h"
#include "database/vault_body_reading.h"
#include "fs/atomic_file.h"

namespace quillet::vault {
namespace {

// sodium_init runs once, on the first call, and its outcome is kept for later calls; callers
// report a failed init as kFileNoMemory.
bool SodiumReady() noexcept {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The secret stream's state, wiped when it goes.
struct StreamState {
  crypto_secretstream_xchacha20poly1305_state state;
  // Wipes the state on every return from the function holding it, the early failure returns
  // included.
  ~StreamState() { sodium_memzero(&state, sizeof state); }
};

// The plain length of a body of `bodyBytes` in chunks of `chunkBytes`, and the
// number of chunks; false when no chunking gives that many bytes.
bool Chunking(std::size_t bodyBytes, std::uint32_t chunkBytes, std::size_t& chunks, std::size_t& plain) noexcept {
  const std::size_t full = std::size_t{chunkBytes} + kChunkOverhead;
  // Too short to hold even the empty final chunk's overhead.
  if (bodyBytes < kChunkOverhead) return false;
  // Every chunk but the last is full and the last may be shorter, so the count is rounded up and
  // each chunk costs one overhead. With C = chunkBytes and O = kChunkOverhead, a body of 2(C+O) +
  // O + 5 bytes gives 3 chunks and 2C + 5 plain bytes.
  chunks = (bodyBytes + full - 1) / full;
  plain = bodyBytes - chunks * kChunkOverhead;
  return true;
}

// Reads the n bytes that follow in the file or buffer; false when they are not there.
using ReadNext = std::function<bool(std::uint8_t* to, std::size_t n)>;
// Room for the plain body.
using PlainRoom = std::function<std::uint8_t*(std::size_t bytes)>;

// Decrypts a file of `size` bytes, read through `read`, into room of `room`.
int DecryptStream(std::string_view keyText, std::size_t size, const ReadNext& read, const PlainRoom& room,
                  DerivedKey& key, std::uint8_t*& plain, std::size_t& plainLength) {
  plain = nullptr;
  plainLength = 0;
  if (!SodiumReady()) return kFileNoMemory;
  HeaderBytes headerBytes{};
  // A file shorter than a header is refused as not authentic, not as a read failure.
  if (size < kHeaderBytes) return kNotAuthentic;
  if (!read(headerBytes.data(), kHeaderBytes)) return kFileFailed;
  const std::optional<Header> header = ParseHeader(headerBytes.data(), headerBytes.size());
  if (!header) return kNotAuthentic;
  std::size_t chunks = 0;
  if (!Chunking(size - kHeaderBytes, header->chunkBytes, chunks, plainLength)) return kNotAuthentic;

  // The costly derivation is skipped when the cached key fits this text and the header's cost and
  // salt; a failed derivation's code is passed on.
  if (!key.Fits(keyText, header->kdf, header->salt)) {
    if (const int derived = key.Derive(keyText, header->kdf, header->salt); derived != kFileOk) return derived;
  }
  try {
    // One byte at least, so that an empty body still has an address.
    plain = room(plainLength == 0 ? 1 : plainLength);
  } catch (const std::bad_alloc&) {
    return kFileNoMemory;
  }

  StreamState stream;
  if (crypto_secretstream_xchacha20poly1305_init_pull(&stream.state, header->stream.data(), key.Bytes()) != 0)
    return kNotAuthentic;
  std::vector<std::uint8_t> cipher;
  try {
    // One buffer the size of a full chunk is reused for every chunk.
    cipher.resize(std::size_t{header->chunkBytes} + kChunkOverhead);
  } catch (const std::bad_alloc&) {
    return kFileNoMemory;
  }
  std::size_t left = size - kHeaderBytes;
  std::uint8_t* out = plain;
  for (std::size_t i = 0; i < chunks; ++i) {
    // The last chunk takes only what is left of the body.
    const std::size_t n = std::min(left, cipher.size());
    if (!read(cipher.data(), n)) return kFileFailed;
    left -= n;
    unsigned long long got = 0;
    unsigned char tag = 0;
    const bool first = i == 0;
    // The header bytes are additional data of the first chunk only, so any change to the header
    // fails that chunk.
    if (crypto_secretstream_xchacha20poly1305_pull(&stream.state, out, &got, &tag, cipher.data(), n,
                                                   first ? headerBytes.data() : nullptr, first ? kHeaderBytes : 0) != 0)
      return kNotAuthentic;
    const bool last = i + 1 == chunks;
    // The last chunk must carry the final tag and every other chunk tag 0, so a file cut after a
    // chunk, or lengthened past the final one, fails here.
    if (tag != (last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0)) return kNotAuthentic;
    out += got;
  }
  return kFileOk;
}

int Decode(int decrypted, std::uint8_t* plain, std::size_t length, DatabaseInfo& info, CategoryList& categories,
           const TextAllocator& texts) {
  // A decryption failure is returned as it is, before any decoding.
  if (decrypted != kFileOk) return decrypted;
  return DecodeRecords(plain, length, info, categories, texts);
}

}  // namespace

int DerivedKey::Derive(std::string_view keyText, const KdfParams& kdf, const Salt& salt) {
  // Clearing first leaves the key invalid on every failure return below.
  Clear();
  if (!SodiumReady()) return kFileNoMemory;
  try {
    // The text is kept so that Fits can compare later key texts with it.
    keyText_.assign(keyText);
  } catch (const std::bad_alloc&) {
    return kFileNoMemory;
  }
  // The memory cost is widened to size_t before scaling from KiB to bytes; on failure the partly
  // written key is cleared.
  if (crypto_pwhash(key_.data(), key_.size(), keyText.data(), keyText.size(), salt.data(), kdf.passes,
                    std::size_t{kdf.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    Clear();
    return kFileNoMemory;
  }
  kdf_ = kdf;
  salt_ = salt;
  valid_ = true;
  return kFileOk;
}

int DerivedKey::DeriveNew(std::string_view keyText, const KdfParams& kdf) {
  if (!SodiumReady()) return kFileNoMemory;
  Salt salt{};
  // A fresh random salt, so the same text and cost still give a different key.
  randombytes_buf(salt.data(), salt.size());
  return Derive(keyText, kdf, salt);
}

bool DerivedKey::Fits(std::string_view keyText, const KdfParams& kdf, const Salt& salt) const noexcept {
  return Fits(keyText) && kdf == kdf_ && salt == salt_;
}

bool DerivedKey::Fits(std::string_view keyText) const noexcept {
  // Lengths are compared first, then the bytes with sodium_memcmp in constant time; two empty
  // texts match with no byte comparison.
  return valid_ && keyText.size() == keyText_.size() &&
         (keyText.empty() || sodium_memcmp(keyText.data(), keyText_.data(), keyText.size()) == 0);
}

void DerivedKey::Clear() noexcept {
  sodium_memzero(key_.data(), key_.size());
  WipeString(keyText_);
  valid_ = false;
}

int EncryptBody(const DerivedKey& key, const DatabaseInfo& info, const CategoryList& categories,
                std::uint32_t chunkBytes, std::vector<std::uint8_t>& out) {
  if (!SodiumReady() || !key.Valid()) return kFileNoMemory;
  psw_image::ImageBuffer body;
  if (EncodeRecords(info, categories, body) != kOk) return kFileNoMemory;
  const std::size_t plain = body.length();
  // An empty body still takes one chunk so that the final tag is written; otherwise the count
  // rounds up, e.g. 10 bytes in chunks of 4 gives 3 chunks of 4, 4 and 2 bytes.
  const std::size_t chunks = plain == 0 ? 1 : (plain + chunkBytes - 1) / chunkBytes;
  try {
    // Each chunk adds kChunkOverhead, the sizes Chunking expects when the file is read.
    out.resize(kHeaderBytes + plain + chunks * kChunkOverhead);
  } catch (const std::bad_alloc&) {
    return kFileNoMemory;
  }
  StreamState stream;
  Header header{key.Kdf(), key.SaltBytes(), chunkBytes, {}};
  // init_push fills the header's stream field, so the header is encoded only after it.
  crypto_secretstream_xchacha20poly1305_init_push(&stream.state, header.stream.data(), key.Bytes());
  const HeaderBytes headerBytes = EncodeHeader(header);
  std::memcpy(out.data(), headerBytes.data(), kHeaderBytes);
  std::uint8_t* to = out.data() + kHeaderBytes;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t from = i * chunkBytes;
    const std::size_t n = std::min<std::size_t>(chunkBytes, plain - from);
    const bool first = i == 0;
    const bool last = i + 1 == chunks;
    unsigned long long written = 0;
    // The header is additional data of the first chunk, and only the last carries the final tag,
    // matching the checks in DecryptStream.
    crypto_secretstream_xchacha20poly1305_push(&stream.state, to, &written, body.data() + from, n,
                                               first ? headerBytes.data() : nullptr, first ? kHeaderBytes : 0,
                                               last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    to += written;
  }
  return kFileOk;
}

int SaveFile(const DerivedKey& key, const DatabaseInfo& info, const CategoryList& categories, const std::string& path,
             fs::FileIdentity* identity) {
  std::vector<std::uint8_t> out;
  if (const int made = EncryptBody(key, info, categories, kDefaultChunkBytes, out); made != kFileOk) return made;
  const fs::InPlaceCopy copy{CPswSerializer::InPlaceCopyPath(path)};
  // A failed write gives kFileFailed, and no identity is recorded.
  if (!fs::WriteFileAtomically(path, out.data(), out.size(), fs::kPrivateFileMode, &copy)) return kFileFailed;
  if (identity != nullptr) {
    // As the first format's writer: the bytes just written, the file's place and time now.
    struct stat st {};
    // When stat fails, the identity is made from a zeroed status, still with the digest of the
    // bytes written.
    if (::stat(path.c_str(), &st) != 0) st = {};
    *identity = fs::IdentityOf(st, fs::DigestOf(out.data(), out.size()));
  }
  return kFileOk;
}

int LoadFile(std::string_view keyText, const std::string& path, DerivedKey& key, DatabaseInfo& info,
             CategoryList& categories, RecordArena& arena, struct stat* status) {
  // The categories start empty, so a failure before decoding leaves none.
  categories.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kFileFailed;
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // fstat on the opened descriptor describes the file actually read, even if the path is replaced
  // meanwhile.
  if (::fstat(fd, &st) != 0) return kFileFailed;
  if (!S_ISREG(st.st_mode)) {
    // Sets errno so that callers can tell a folder from another kind of file.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return kFileFailed;
  }
  if (st.st_size < 0) return kFileFailed;
  const ReadNext read = [fd](std::uint8_t* to, std::size_t n) {
    while (n != 0) {
      const ssize_t got = ::read(fd, to, n);
      // Interrupted reads are retried; end of file or an error before n bytes are read gives
      // false, which DecryptStream reports as kFileFailed.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      to += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  };
  std::uint8_t* room = nullptr;
  std::size_t roomSize = 0;
  // Keeps the room's address and size so that it can be recycled whatever happens next.
  const PlainRoom makeRoom = [&](std::size_t bytes) {
    roomSize = bytes;
    return room = arena.ImageRoom(bytes);
  };
  std::uint8_t* plain = nullptr;
  std::size_t length = 0;
  const int decrypted =
      DecryptStream(keyText, static_cast<std::size_t>(st.st_size), read, makeRoom, key, plain, length);
  // The status is written whether or not decryption succeeded, but not when open or fstat failed.
  if (status != nullptr) *status = st;
  if (decrypted != kFileOk) {
    // Room is recycled only if DecryptStream got as far as asking for it.
    if (room != nullptr) arena.Recycle(room, roomSize);
    return decrypted;
  }
  // The body read is handed back to the arena, wiped, while the records are made: they
  // fill its pages.
  std::uint8_t* handedBack = room;
  const int result = DecodeRecordsDiscarding(plain, length, info, categories, arena.Texts(),
                                             [&arena, &handedBack](std::uint8_t* bytes, std::size_t n) {
                                               arena.Recycle(bytes, n);
                                               handedBack = bytes + n;
                                             });
  // Nothing of the body outlives the reading: the rest (all of a small one) is wiped too.
  arena.Recycle(handedBack, static_cast<std::size_t>(room + roomSize - handedBack));
  return result;
}

int DecryptBytes(std::string_view keyText, const std::uint8_t* file, std::size_t size, DerivedKey& key,
                 DatabaseInfo& info, CategoryList& categories, const TextAllocator& texts) {
  categories.clear();
  std::size_t at = 0;
  const ReadNext read = [&](std::uint8_t* to, std::size_t n) {
    // at never passes size, so the subtraction cannot wrap.
    if (n > size - at) return false;
    std::memcpy(to, file + at, n);
    at += n;
    return true;
  };
  SecureBytes room;
  // The room belongs to this call, so the records are decoded before it goes.
  const PlainRoom makeRoom = [&](std::size_t bytes) {
    room.resize(bytes);
    return room.data();
  };
  std::uint8_t* plain = nullptr;
  std::size_t length = 0;
  const int decrypted = DecryptStream(keyText, size, read, makeRoom, key, plain, length);
  return Decode(decrypted, plain, length, info, categories, texts);
}

}  // namespace quillet::vault
