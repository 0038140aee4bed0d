#pragma once
// Four ready-made operations over the built-in cipher, each keyed by a key text, in
// CBC mode from the built-in chaining value: memory to memory, memory to file and
// back. Each builds its own cipher object, so no key material outlives a call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fs/atomic_file.h"
#include "fs/file_identity.h"
#include "secure/wipe.h"

namespace quillet {

class CCipherEngine {
 public:
  // Result codes.
  enum : int { kOk = 0, kCipherFailed = 1, kFileFailed = 2, kNoMemory = 3, kBadData = 4 };

  virtual ~CCipherEngine() = default;

  // Pads and encrypts L bytes into `out` (PaddedSize(L) bytes). When `capacity` is at
  // least that size the count byte is written into `in`. 0 success, 1 failure.
  static int EncryptMtoM(std::string_view keyText, std::uint8_t* in, std::size_t length, std::size_t capacity,
                         SecureBytes& out, std::size_t& outSize);
  // The same, written as the whole new content of the file at `path`: 0 success,
  // 1 encryption failure, 2 file failure. The file is replaced only after a complete,
  // flushed write; a new file gets `newFileMode` (less the umask). With `inPlace`, a
  // file in a folder that takes no new file is written in place (see fs::WriteFileAtomically).
  // On success `written`, when given, receives the identity of the file written.
  static int EncryptMtoF(std::string_view keyText, std::uint8_t* in, std::size_t length, std::size_t capacity,
                         const std::string& path, mode_t newFileMode = fs::kPrivateFileMode,
                         const fs::InPlaceCopy* inPlace = nullptr, fs::FileIdentity* written = nullptr);
  // Decrypts n bytes into `out` (n bytes) and finds the plain length: 0 success, 1 failure.
  static int DecryptMtoM(std::string_view keyText, const std::uint8_t* in, std::size_t n, SecureBytes& out,
                         std::size_t& plainLength);
  // Reads and decrypts a whole file: 0 success, 1 decryption failure (a size that is
  // not a multiple of 16), 2 file failure, 3 out of memory, 4 empty file or a final
  // count byte that no encryption writes (a wrong key, damaged data).
  static int DecryptFtoM(std::string_view keyText, const std::string& path, SecureBytes& out, std::size_t& plainLength);
  // Where DecryptFtoRoom reads a file: called once with the file's size, it returns
  // room for that many bytes, or throws std::bad_alloc.
  using Room = std::function<std::uint8_t*(std::size_t)>;
  // The same into room the caller provides, which it keeps and wipes whatever the
  // result. Once the file is read, `status`, when given, receives its status.
  static int DecryptFtoRoom(std::string_view keyText, const std::string& path, const Room& room,
                            std::size_t& plainLength, struct stat* status = nullptr);
};

}  // namespace quillet
