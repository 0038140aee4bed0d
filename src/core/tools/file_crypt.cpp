#include "tools/file_crypt.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "cipher/aes.h"
#include "cipher/block_cipher.h"
#include "cipher/progress_hooks.h"
#include "fs/atomic_file.h"
#include "fs/read_file.h"
#include "secure/wipe.h"
#include "tools/crypt_progress.h"

namespace quillet::tools {
namespace {

// A chunk is turned in slices of this many bytes, so that what one read brings
// into the processor's cache is encrypted and written out while it is still there.
constexpr std::size_t kSliceSize = 256 * 1024;
// Chunks that one thread encrypts side by side: CBC encryption is serial within a
// chunk, so several independent chunks keep the AES units busy.
constexpr std::size_t kChainsPerThread = 8;
constexpr unsigned kMostThreads = 4;

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool ReadAt(int fd, std::int64_t offset, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, n, offset);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;  // an error, or the file has become shorter
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += r;
  }
  return true;
}

bool WriteAt(int fd, std::int64_t offset, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, p, n, offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

bool CopyThroughView(int fd, std::int64_t offset, std::uint8_t* memory, std::size_t length, bool toFile) {
  if (length == 0) return true;
  struct stat st {};
  if (offset < 0 || ::fstat(fd, &st) != 0 || offset > st.st_size ||
      length > static_cast<std::uint64_t>(st.st_size - offset))
    return false;
  const std::int64_t granularity = ::sysconf(_SC_PAGESIZE);
  const auto lead = static_cast<std::size_t>(offset % granularity);
  void* view = ::mmap(nullptr, length + lead, toFile ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd,
                      offset - static_cast<std::int64_t>(lead));
  if (view == MAP_FAILED) return false;
  auto* bytes = static_cast<std::uint8_t*>(view) + lead;
  if (toFile)
    std::memcpy(bytes, memory, length);
  else
    std::memcpy(memory, bytes, length);
  ::munmap(view, length + lead);
  return true;
}

// Hands bytes turned by the cipher to the installed block hook as 16 for each
// block. The file tool's own hook takes them in one step with the same effect.
void FeedBlockHook(std::int64_t bytes) {
  const BlockHook hook = CurrentBlockHook();
  if (hook == nullptr || bytes <= 0) return;
  if (hook == &OnCipherBlock) {
    AdvanceCryptProgress(bytes);
    return;
  }
  for (std::int64_t blocks = bytes / 16; blocks > 0; --blocks) hook(16);
}

void RecordSourceSize(std::int64_t size) {
  if (CryptProgressTarget* tool = CurrentCryptTool()) tool->counters.sourceSize = size;
}

// What the threads of one run share.
class Run {
 public:
  Run(const CBlockCipher& cipher, int in, int out, const FileCryptOptions& options, std::int64_t sourceSize)
      : schedule(cipher.Schedule()),
        sourceSize(sourceSize),
        in_(in),
        out_(out),
        access_(options.access),
        stop_(options.stop) {
    std::memcpy(chainingValue, cipher.ChainingValue(), sizeof chainingValue);
  }

  bool Read(std::int64_t offset, std::uint8_t* p, std::size_t n) {
    if (access_ == FileAccess::kMapped ? ReadMappedBlock(in_, offset, p, n) : ReadAt(in_, offset, p, n)) return true;
    Fail(kCryptFileFailed);
    return false;
  }
  bool Write(std::int64_t offset, const std::uint8_t* p, std::size_t n) {
    if (access_ == FileAccess::kMapped ? WriteMappedBlock(out_, offset, p, n) : WriteOneAtATime(offset, p, n))
      return true;
    Fail(kCryptFileFailed);
    return false;
  }

  // The first failure decides the result; the other threads stop at their next slice.
  void Fail(int code) {
    const int cause = errno;  // the failing thread's own
    int none = kCryptOk;
    if (failure_.compare_exchange_strong(none, code)) cause_.store(cause);
  }
  // The system's reason for the first failure (errno), for the message.
  int Cause() const { return cause_.load(); }
  bool Failed() const { return failure_.load(std::memory_order_relaxed) != kCryptOk; }
  int Result() const { return failure_.load(); }

  // Counts turned bytes. Only the calling thread passes them on to the block hook,
  // so the hook and what it shows never run on two threads. A stop request is
  // taken here, after every slice.
  void Turned(std::int64_t bytes, bool callingThread) {
    turned_.fetch_add(bytes, std::memory_order_relaxed);
    if (callingThread) FeedBlockHook(turned_.exchange(0, std::memory_order_relaxed));
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) Fail(kCryptStopped);
  }
  void ReportRest() { FeedBlockHook(turned_.exchange(0)); }

  // Reserves the target's disk space up front (a full disk fails here, before any
  // work, and writes into reserved space cost the file system less) and sets its
  // length, which views need to cover. A file system without reservations only
  // gets the length.
  bool Reserve(std::int64_t size) {
    if (size <= 0 || ::fallocate(out_, 0, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
      Fail(kCryptFileFailed);
      return false;
    }
    return access_ == FileAccess::kReadWrite || CutTarget(size);
  }
  // Sets the target's final length.
  bool CutTarget(std::int64_t size) {
    if (::ftruncate(out_, size) == 0) return true;
    Fail(kCryptFileFailed);
    return false;
  }

  const aes::KeySchedule& schedule;
  std::uint8_t chainingValue[16];
  const std::int64_t sourceSize;

 private:
  // The system lets one write into a file at a time, and a second writer spins on
  // the file's lock while the first copies its bytes: processor time taken from the
  // other thread's cipher work, or from other programs. Here a thread that must
  // wait for the other's write sleeps instead.
  bool WriteOneAtATime(std::int64_t offset, const std::uint8_t* p, std::size_t n) {
    const std::lock_guard lock(writing_);
    return WriteAt(out_, offset, p, n);
  }

  const int in_;
  const int out_;
  const FileAccess access_;
  const std::atomic<bool>* const stop_;
  std::atomic<int> failure_{kCryptOk};
  std::atomic<int> cause_{0};
  std::atomic<std::int64_t> turned_{0};
  std::mutex writing_;
};

// Runs `work(buffer, callingThread)` on up to `threads` threads, the calling thread
// being one of them, each with its own buffer. Fewer threads run when the system
// refuses to start more.
template <class Work>
void RunThreads(std::vector<SecureBytes>& buffers, Work work) {
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < buffers.size(); ++i) {
    try {
      helpers.emplace_back(work, buffers[i].data(), false);
    } catch (const std::system_error&) {
      break;
    }
  }
  work(buffers[0].data(), true);
  for (std::thread& helper : helpers) helper.join();
}

unsigned ThreadCount(const FileCryptOptions& options, std::int64_t units) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return static_cast<unsigned>(std::clamp<std::int64_t>(units, 1, threads));
}

// Allocates one buffer of `size` bytes for each thread; false when memory is short.
bool AllocateBuffers(std::vector<SecureBytes>& buffers, unsigned threads, std::size_t size) {
  try {
    buffers.resize(threads);
    for (SecureBytes& buffer : buffers) buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Encrypts the chunks first ... first + count - 1, side by side, slice by slice.
// `slots` holds kChainsPerThread slices of kSliceSize + 16 bytes.
void EncryptChunkGroup(Run& run, std::int64_t first, std::size_t count, std::uint8_t* slots, bool callingThread) {
  struct Chain {
    std::int64_t plainOffset;
    std::int64_t cipherOffset;
    std::int64_t plainSize;
    std::int64_t cipherSize;  // plain size padded, length block included
    std::uint8_t value[16];   // the chaining value the next slice starts from
    bool finished;
  } chains[kChainsPerThread];
  for (std::size_t j = 0; j < count; ++j) {
    Chain& c = chains[j];
    const std::int64_t chunk = first + static_cast<std::int64_t>(j);
    c.plainOffset = chunk * kPlainChunkSize;
    c.cipherOffset = chunk * kCipherChunkSize;
    c.plainSize = std::min(kPlainChunkSize, run.sourceSize - c.plainOffset);
    c.cipherSize = static_cast<std::int64_t>(CBlockCipher::PaddedSize(static_cast<std::size_t>(c.plainSize)));
    std::memcpy(c.value, run.chainingValue, 16);
    c.finished = false;
  }

  // Within a chunk a cipher byte sits at the offset of its plain byte, so both
  // advance together; the last slice of a chunk also takes its length block.
  for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(kSliceSize)) {
    aes::CbcStream streams[kChainsPerThread];
    Chain* streamChain[kChainsPerThread];
    std::size_t active = 0;
    std::int64_t turned = 0;
    for (std::size_t j = 0; j < count; ++j) {
      Chain& c = chains[j];
      if (c.finished) continue;
      // A length block alone would make a slice of its own: it goes with the last data.
      const std::int64_t left = c.cipherSize - offset;
      c.finished = left <= static_cast<std::int64_t>(kSliceSize) + 16;
      const auto length = static_cast<std::size_t>(c.finished ? left : kSliceSize);
      std::uint8_t* slot = slots + j * (kSliceSize + 16);
      const auto plain = static_cast<std::size_t>(
          std::clamp<std::int64_t>(c.plainSize - offset, 0, static_cast<std::int64_t>(length)));
      if (!run.Read(c.plainOffset + offset, slot, plain)) return;
      if (c.finished) {
        // Filler up to the length block, then the length block: the count of bytes
        // in the last data block, and filler.
        std::memset(slot + plain, 0, length - plain);
        slot[length - 16] = static_cast<std::uint8_t>(c.plainSize % 16 != 0 ? c.plainSize % 16 : 16);
      }
      aes::CbcStream& s = streams[active];
      streamChain[active++] = &c;
      std::memcpy(s.chain, c.value, 16);
      s.in = slot;
      s.out = slot;
      s.blocks = length / 16;
      turned += static_cast<std::int64_t>(length);
    }
    if (active == 0) return;
    aes::EncryptCbcMany(run.schedule, streams, active);

    for (std::size_t k = 0; k < active; ++k) {
      const aes::CbcStream& s = streams[k];
      Chain& c = *streamChain[k];
      const std::size_t length = s.blocks * 16;
      std::memcpy(c.value, s.out + length - 16, 16);  // CBC goes on from the last cipher block
      if (!run.Write(c.cipherOffset + offset, s.out, length)) return;
    }
    run.Turned(turned, callingThread);
    if (run.Failed()) return;
  }
}

int EncryptChunks(Run& run, const FileCryptOptions& options) {
  const std::int64_t chunks = (run.sourceSize + kPlainChunkSize - 1) / kPlainChunkSize;
  const std::int64_t groups = (chunks + kChainsPerThread - 1) / kChainsPerThread;
  std::vector<SecureBytes> buffers;
  if (!AllocateBuffers(buffers, ThreadCount(options, groups), kChainsPerThread * (kSliceSize + 16)))
    return kCryptNoMemory;
  if (!run.Reserve(CipherFileSize(run.sourceSize))) return run.Result();

  std::atomic<std::int64_t> nextGroup{0};
  RunThreads(buffers, [&](std::uint8_t* slots, bool callingThread) {
    while (!run.Failed()) {
      const std::int64_t group = nextGroup.fetch_add(1);
      if (group >= groups) break;
      const std::int64_t first = group * static_cast<std::int64_t>(kChainsPerThread);
      const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kChainsPerThread, chunks - first));
      EncryptChunkGroup(run, first, count, slots, callingThread);
    }
  });
  return run.Result();
}

// Pieces of a cipher file are handed out in order with the offset their plain bytes
// go to, which depends on the lengths of all pieces before: each piece's length is
// read from its last block before the piece is given out.
class PieceDealer {
 public:
  struct Piece {
    std::int64_t cipherOffset;
    std::int64_t cipherSize;
    std::int64_t plainOffset;
    std::int64_t plainSize;
  };

  explicit PieceDealer(Run& run) : run_(run) {}

  // False when no piece is left or the run has failed.
  bool Next(Piece& piece) {
    std::lock_guard lock(mutex_);
    if (run_.Failed() || cipherOffset_ >= run_.sourceSize) return false;
    piece.cipherOffset = cipherOffset_;
    piece.cipherSize = std::min(kCipherChunkSize, run_.sourceSize - cipherOffset_);
    piece.plainOffset = plainOffset_;
    if (!PlainSizeOf(piece)) return false;
    cipherOffset_ += piece.cipherSize;
    plainOffset_ += piece.plainSize;
    return true;
  }

  std::int64_t PlainTotal() const { return plainOffset_; }

 private:
  // Decrypts the piece's last block (the length block) alone: its first byte counts
  // the bytes of the last data block. A count outside 1 ... 16 cannot come from an
  // encryption and would put the plain length outside the piece.
  bool PlainSizeOf(Piece& piece) {
    const std::int64_t n = piece.cipherSize;
    std::uint8_t tail[32];
    std::uint8_t chain[16];
    std::uint8_t block[16];
    if (n >= 32) {
      if (!run_.Read(piece.cipherOffset + n - 32, tail, 32)) return false;
      std::memcpy(chain, tail, 16);
    } else {
      if (!run_.Read(piece.cipherOffset, tail + 16, 16)) return false;
      std::memcpy(chain, run_.chainingValue, 16);
    }
    aes::DecryptCbc(run_.schedule, chain, tail + 16, block, 1);
    const int count = static_cast<std::int8_t>(block[0]);
    SecureWipe(block, sizeof block);
    if (count < 1 || count > 16 || n + count < 32) {
      run_.Fail(kCryptCipherFailed);
      return false;
    }
    piece.plainSize = n + count - 32;
    return true;
  }

  Run& run_;
  std::mutex mutex_;
  std::int64_t cipherOffset_ = 0;
  std::int64_t plainOffset_ = 0;
};

void DecryptPiece(Run& run, const PieceDealer::Piece& piece, std::uint8_t* slice, bool callingThread) {
  std::uint8_t chain[16];
  std::memcpy(chain, run.chainingValue, sizeof chain);
  for (std::int64_t offset = 0; offset < piece.cipherSize; offset += static_cast<std::int64_t>(kSliceSize)) {
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(kSliceSize, piece.cipherSize - offset));
    if (!run.Read(piece.cipherOffset + offset, slice, length)) return;
    aes::DecryptCbc(run.schedule, chain, slice, slice, length / 16);
    const auto plain = static_cast<std::size_t>(
        std::clamp<std::int64_t>(piece.plainSize - offset, 0, static_cast<std::int64_t>(length)));
    if (plain > 0 && !run.Write(piece.plainOffset + offset, slice, plain)) return;
    run.Turned(static_cast<std::int64_t>(length), callingThread);
    if (run.Failed()) return;
  }
}

int DecryptChunks(Run& run, const FileCryptOptions& options) {
  // Only the last piece may be shorter than a full one, and every piece is whole blocks.
  if (run.sourceSize % kCipherChunkSize % 16 != 0) return kCryptCipherFailed;
  const std::int64_t pieces = (run.sourceSize + kCipherChunkSize - 1) / kCipherChunkSize;
  std::vector<SecureBytes> buffers;
  if (!AllocateBuffers(buffers, ThreadCount(options, pieces), kSliceSize)) return kCryptNoMemory;
  // Each piece holds at least 16 bytes more than its plain bytes.
  if (!run.Reserve(run.sourceSize - 16 * pieces)) return run.Result();

  PieceDealer dealer(run);
  RunThreads(buffers, [&](std::uint8_t* slice, bool callingThread) {
    PieceDealer::Piece piece{};
    while (dealer.Next(piece)) DecryptPiece(run, piece, slice, callingThread);
  });
  if (!run.Failed()) run.CutTarget(dealer.PlainTotal());
  return run.Result();
}

int CryptFile(bool encrypt, std::string_view password, const std::string& source, const std::string& target,
              const FileCryptOptions& options) {
  CBlockCipher cipher;
  RecordSourceSize(0);
  const Descriptor in{fs::OpenPlainFile(source)};
  if (in.fd < 0) return kCryptFileFailed;
  struct stat sourceStat {};
  if (::fstat(in.fd, &sourceStat) != 0) return kCryptFileFailed;
  const std::int64_t size = sourceStat.st_size;
  if (size == 0) return kCryptBadData;
  RecordSourceSize(size);

  // Writing the target would replace the source itself: refuse before anything is made.
  struct stat targetStat {};
  if (::stat(target.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino)
    return kCryptFileFailed;

  fs::AtomicFileWriter out;
  const mode_t newFileMode = encrypt ? fs::kDefaultFileMode : fs::kPrivateFileMode;
  if (!out.Open(target, newFileMode, fs::Durability::kWriteBack)) return kCryptFileFailed;

  cipher.SetKeyFromText(password);
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Run run(cipher, in.fd, out.Descriptor(), options, size);
  const int code = encrypt ? EncryptChunks(run, options) : DecryptChunks(run, options);
  if (code != kCryptOk) {
    errno = run.Cause();
    return code;
  }
  run.ReportRest();
  if (CryptProgressTarget* tool = CurrentCryptTool()) tool->HoldPoint();
  // A stop asked for after the last slice still keeps the old target.
  if (options.stop != nullptr && options.stop->load()) return kCryptStopped;
  return out.Commit() ? kCryptOk : kCryptFileFailed;
}

}  // namespace

int CryptResultStringId(int code) {
  switch (code) {
    case kCryptOk:
      return 10068;
    case kCryptFileFailed:
      return 10070;
    case kCryptNoMemory:
      return 10071;
    case kCryptBadData:
      return 10072;
    default:
      return 10069;
  }
}

std::int64_t CipherFileSize(std::int64_t plainSize) {
  if (plainSize <= 0) return 0;
  const std::int64_t fullChunks = (plainSize - 1) / kPlainChunkSize;
  const std::int64_t last = plainSize - fullChunks * kPlainChunkSize;
  return fullChunks * kCipherChunkSize +
         static_cast<std::int64_t>(CBlockCipher::PaddedSize(static_cast<std::size_t>(last)));
}

int EncryptFileMapped(std::string_view password, const std::string& source, const std::string& target,
                      const FileCryptOptions& options) {
  return CryptFile(true, password, source, target, options);
}

int DecryptFileMapped(std::string_view password, const std::string& source, const std::string& target,
                      const FileCryptOptions& options) {
  return CryptFile(false, password, source, target, options);
}

int RunCryptOperation(CryptProgressTarget& tool, bool encrypt, std::string_view password, const std::string& source,
                      const std::string& target, const FileCryptOptions& options) {
  SetCurrentCryptTool(&tool);
  SetProgressHooks(nullptr, &OnCipherBlock);
  tool.ResetCounters();
  tool.ShowCryptProgress(CryptProgressTarget::Kind::kStart, 0, 0);
  const int code = CryptFile(encrypt, password, source, target, options);
  const int cause = errno;  // showing the end must not lose the reason of a failure
  tool.ShowCryptProgress(CryptProgressTarget::Kind::kEnd, 0, tool.counters.sourceSize);
  ClearProgressHooks();
  SetCurrentCryptTool(nullptr);
  errno = cause;
  return code;
}

bool ReadMappedBlock(int fd, std::int64_t offset, void* destination, std::size_t length) {
  return CopyThroughView(fd, offset, static_cast<std::uint8_t*>(destination), length, false);
}

bool WriteMappedBlock(int fd, std::int64_t offset, const void* source, std::size_t length) {
  return CopyThroughView(fd, offset, static_cast<std::uint8_t*>(const_cast<void*>(source)), length, true);
}

}  // namespace quillet::tools
