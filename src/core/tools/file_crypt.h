#pragma once
// The file encryption tool's engine: files of any size encrypted into cipher files
// and back, chunk by chunk, with a fixed amount of memory.
//
// Cipher file format: the plain file is cut into chunks of 2 097 152 bytes (the last
// one holds the rest, 1 ... 2 097 152 bytes; no empty chunk follows a full one).
// Each chunk of n bytes becomes 16 * ceil(n / 16) + 16 cipher bytes: the n bytes,
// filler up to a multiple of 16, and a length block whose first byte is n mod 16 (16
// when that is 0), all encrypted in CBC under the key from the password, the
// chaining starting from the built-in chaining value for every chunk. The cipher
// chunks follow each other with no header and no trailer. A chunk has exactly the
// layout of CBlockCipher::EncryptPaddedInto, so a one-chunk cipher file is also
// what CCipherEngine::EncryptMtoF writes and DecryptFtoM reads.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::tools {

inline constexpr std::int64_t kPlainChunkSize = 2097152;
inline constexpr std::int64_t kCipherChunkSize = kPlainChunkSize + 16;

// Result codes of EncryptFileMapped and DecryptFileMapped.
enum CryptResult : int {
  kCryptOk = 0,
  kCryptCipherFailed = 1,  // a cipher piece has a wrong size or a length byte outside 1 ... 16
  kCryptFileFailed = 2,    // a file cannot be opened, read, created or written; the target is the source
  kCryptNoMemory = 3,      // a work buffer cannot be allocated
  kCryptBadData = 4,       // the source file is empty
};

// The string of the result message: 10068 ... 10072 for the codes 0, 2, 3 and 4;
// 10069 for 1 and any other code.
int CryptResultStringId(int code);

// Size of the cipher file made from a plain file of `plainSize` bytes.
std::int64_t CipherFileSize(std::int64_t plainSize);

// How the chunks travel between the files and the cipher: plain positioned reads
// and writes (the default, the faster here), or views mapped for each piece
// (ReadMappedBlock, WriteMappedBlock).
enum class FileAccess { kReadWrite, kMapped };

struct FileCryptOptions {
  FileAccess access = FileAccess::kReadWrite;
  // Threads that turn chunks at the same time; 0 takes one per processor, at most 4.
  unsigned threads = 0;
};

// Encrypts the file `source` into the cipher file `target`, or decrypts back.
// The source size is recorded in the current tool's counters (0 until known).
// The target is written under a temporary name and replaces an existing file only
// when complete; after a failure it is as it was. A target that is the source
// itself (the same file, also through a link) is refused with code 2 before anything
// is written. An empty source gives 4 and no target. While a block hook is
// installed it hears 16 for every block turned, from the calling thread.
// New cipher files get the permission bits 0666 less the umask; new plain files,
// which hold what was kept encrypted, 0600. An existing target keeps its own bits;
// one that may not be written is refused with code 2 (fs/atomic_file.h).
// After a file failure (2) errno holds the system's reason (ENOSPC, EFBIG, EACCES, ...).
int EncryptFileMapped(std::string_view password, const std::string& source, const std::string& target,
                      const FileCryptOptions& options = {});
int DecryptFileMapped(std::string_view password, const std::string& source, const std::string& target,
                      const FileCryptOptions& options = {});

// Copy `length` bytes between a file and memory through a view of the file mapped
// for this call alone, at a 64-bit offset (the view starts at the page boundary
// below it). False when the view cannot be mapped or the range lies outside the
// file. A file that another process cuts short while the view is mapped ends the
// process with SIGBUS, which positioned reads and writes never do: another reason
// the tool does not use views by default.
bool ReadMappedBlock(int fd, std::int64_t offset, void* destination, std::size_t length);
bool WriteMappedBlock(int fd, std::int64_t offset, const void* source, std::size_t length);

}  // namespace quillet::tools
