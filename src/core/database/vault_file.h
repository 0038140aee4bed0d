#pragma once
// Second-format database files: the header (vault_header.h), then the body
// (vault_records.h) encrypted in chunks with XChaCha20-Poly1305 as a secret stream,
// under a key derived from the key text with Argon2id. Each chunk is authenticated
// and numbered, the header is authenticated with the first and the last is marked
// final, so a file that was cut, reordered, lengthened or changed anywhere is
// refused, as is a wrong password: the two cannot be told apart.

#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>

#include "database/record_arena.h"
#include "database/records.h"
#include "database/vault_header.h"
#include "database/vault_records.h"
#include "fs/file_identity.h"
#include "secure/wipe.h"

namespace quillet::vault {

// Results, as the first format's reader and writer give them, and one more.
enum : int {
  kFileOk = 0,
  kFileFailed = 2,
  kFileNoMemory = 3,
  kFileBadData = 4,
  // The password is wrong, or the file was changed or damaged (or is not one this
  // version reads): nothing tells these apart.
  kNotAuthentic = 5,
};

// A derived key with what it was derived from, so that saves under the same key
// text reuse it rather than pay the derivation again. Wiped when dropped.
class DerivedKey {
 public:
  DerivedKey() = default;
  DerivedKey(const DerivedKey&) = delete;
  DerivedKey& operator=(const DerivedKey&) = delete;
  ~DerivedKey() { Clear(); }

  // Derives the key of `keyText` with `kdf` and `salt`: kFileOk, or kFileNoMemory
  // when the derivation's memory cannot be had (the key is cleared then).
  int Derive(std::string_view keyText, const KdfParams& kdf, const Salt& salt);
  // The same with a fresh random salt (a new file, a new password or cost).
  int DeriveNew(std::string_view keyText, const KdfParams& kdf);
  // Whether this is the key of `keyText` with `kdf` and `salt`.
  bool Fits(std::string_view keyText, const KdfParams& kdf, const Salt& salt) const noexcept;
  bool Fits(std::string_view keyText) const noexcept;
  void Clear() noexcept;

  bool Valid() const noexcept { return valid_; }
  const KdfParams& Kdf() const noexcept { return kdf_; }
  const Salt& SaltBytes() const noexcept { return salt_; }
  const std::uint8_t* Bytes() const noexcept { return key_.data(); }

 private:
  std::array<std::uint8_t, kKeyBytes> key_{};
  KdfParams kdf_;
  Salt salt_{};
  SecureString keyText_;
  bool valid_ = false;
};

// The whole file of `info` and `categories` (every record stamped) under `key`,
// through the guarded write of every database (fs/atomic_file.h; in place, after a
// copy, where the folder takes no new file). `identity`, when given, receives the
// identity of the file written.
int SaveFile(const DerivedKey& key, const DatabaseInfo& info, const CategoryList& categories, const std::string& path,
             fs::FileIdentity* identity = nullptr);
// The file's bytes as SaveFile would write them (tests, benchmarks).
int EncryptBody(const DerivedKey& key, const DatabaseInfo& info, const CategoryList& categories,
                std::uint32_t chunkBytes, std::vector<std::uint8_t>& out);

// Reads `path` with `keyText` into `info` and `categories` (the records in `arena`).
// `key` is used when it fits the key text and the file's header, and is derived
// again otherwise; on kFileOk it is the file's key. The plain body lives in room of
// the arena and is wiped as soon as the records are made. `status` receives the
// file's status once it is read.
int LoadFile(std::string_view keyText, const std::string& path, DerivedKey& key, DatabaseInfo& info,
             CategoryList& categories, RecordArena& arena, struct stat* status = nullptr);
// The same from bytes in memory (tests, benchmarks, the fuzzer).
int DecryptBytes(std::string_view keyText, const std::uint8_t* file, std::size_t size, DerivedKey& key,
                 DatabaseInfo& info, CategoryList& categories, const TextAllocator& texts = {});

}  // namespace quillet::vault
