/*
 * Ties the cipher object to memory and files. Each entry point builds a fresh CBlockCipher from
 * the key text, works in CBC mode from the built-in chaining value, and maps failures onto the
 * engine's result codes. File encryption encrypts in memory and then writes the result atomically;
 * file decryption reads the whole file into room the caller provides and decrypts it there.
 */
#include "cipher/cipher_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "cipher/block_cipher.h"
#include "fs/read_file.h"

namespace quillet {
namespace {

// Closes a descriptor on every path.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Loops until n bytes are in, retrying reads cut short by a signal; an error, or end of file
// before n bytes, gives false.
bool ReadFully(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

int CCipherEngine::EncryptMtoM(std::string_view keyText, std::uint8_t* in, std::size_t length, std::size_t capacity,
                               SecureBytes& out, std::size_t& outSize) {
  CBlockCipher cipher;
  cipher.SetKeyFromText(keyText);
  return cipher.EncryptPadded(in, length, capacity, out, outSize, CBlockCipher::kCbc) ? kOk : kCipherFailed;
}

int CCipherEngine::EncryptMtoF(std::string_view keyText, std::uint8_t* in, std::size_t length, std::size_t capacity,
                               const std::string& path, mode_t newFileMode, const fs::InPlaceCopy* inPlace,
                               fs::FileIdentity* written) {
  SecureBytes out;
  std::size_t size = 0;
  if (EncryptMtoM(keyText, in, length, capacity, out, size) != kOk) return kCipherFailed;
  if (!fs::WriteFileAtomically(path, out.data(), size, newFileMode, inPlace)) return kFileFailed;
  if (written != nullptr) {
    // The bytes are those just written; the place and time are the file's now. Should
    // another program replace it in between, the digest no longer matches its bytes,
    // so its version is never taken for this one.
    struct stat st {};
    // A failed stat leaves a zeroed status, so the identity still carries the digest of the bytes
    // written.
    if (::stat(path.c_str(), &st) != 0) st = {};
    *written = fs::IdentityOf(st, fs::DigestOf(out.data(), size));
  }
  return kOk;
}

int CCipherEngine::DecryptMtoM(std::string_view keyText, const std::uint8_t* in, std::size_t n, SecureBytes& out,
                               std::size_t& plainLength) {
  CBlockCipher cipher;
  cipher.SetKeyFromText(keyText);
  return cipher.DecryptPadded(in, n, out, plainLength, CBlockCipher::kCbc) ? kOk : kCipherFailed;
}

int CCipherEngine::DecryptFtoM(std::string_view keyText, const std::string& path, SecureBytes& out,
                               std::size_t& plainLength) {
  out.clear();
  // The room is out's own storage, resized to the file size; an allocation failure thrown here is
  // caught in DecryptFtoRoom.
  const auto room = [&out](std::size_t size) {
    out.resize(size);
    return out.data();
  };
  const int result = DecryptFtoRoom(keyText, path, room, plainLength);
  if (result != kOk) out.clear();
  return result;
}

int CCipherEngine::DecryptFtoRoom(std::string_view keyText, const std::string& path, const Room& room,
                                  std::size_t& plainLength, struct stat* status) {
  FileDescriptor file{fs::OpenPlainFile(path)};
  if (file.fd < 0) return kFileFailed;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return kFileFailed;
  // An empty file cannot hold the final count block, so it counts as bad data rather than a file
  // error.
  if (st.st_size == 0) return kBadData;
  if (st.st_size < 0) return kFileFailed;

  // The file is read into the room and decrypted where it lies: one buffer, not two.
  const auto size = static_cast<std::size_t>(st.st_size);
  std::uint8_t* data = nullptr;
  try {
    data = room(size);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::length_error&) {
    return kNoMemory;
  }
  // A short read, such as from a file that shrank after fstat, fails here.
  if (!ReadFully(file.fd, data, size)) return kFileFailed;
  // status is filled once the bytes are read, even if decryption then fails.
  if (status != nullptr) *status = st;

  CBlockCipher cipher;
  cipher.SetKeyFromText(keyText);
  // A size that is not a multiple of 16 is refused by the cipher and ends as kCipherFailed, as
  // does any other refusal.
  switch (cipher.DecryptPaddedInPlace(data, size, plainLength, CBlockCipher::kCbc)) {
    case CBlockCipher::PaddedResult::kOk:
      return kOk;
    case CBlockCipher::PaddedResult::kNoMemory:
      return kNoMemory;
    case CBlockCipher::PaddedResult::kBadCount:
      return kBadData;
    case CBlockCipher::PaddedResult::kRefused:
      break;
  }
  return kCipherFailed;
}

}  // namespace quillet
