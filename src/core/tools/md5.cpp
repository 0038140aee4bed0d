#include "tools/md5.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "text/code_page.h"

namespace quillet::tools {
namespace {

inline std::uint32_t LoadWord(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// The 64 steps of RFC 1321, written out. Each step depends on the one before it,
// so the work that does not depend on the newest word (message word plus constant,
// and the parts of the round function that use only the older words) is written
// so that the processor can do it while the previous step finishes:
//   F(b,c,d) = d ^ (b & (c ^ d))               (c ^ d is ready early)
//   G(b,c,d) = (b & d) + (c & ~d)              (the two halves never share a bit,
//                                               so the sum equals the OR; c & ~d is
//                                               added before b is known)
//   H(b,c,d) = b ^ (c ^ d)
//   I(b,c,d) = c ^ (b | ~d)                    (~d is ready early)
#define QUILLET_MD5_F(a, b, c, d, x, k, s)      \
  a += (x) + (k) + ((d) ^ ((b) & ((c) ^ (d)))); \
  a = std::rotl(a, s) + (b)
#define QUILLET_MD5_G(a, b, c, d, x, k, s) \
  a += (x) + (k) + ((c) & ~(d));           \
  a += (b) & (d);                          \
  a = std::rotl(a, s) + (b)
#define QUILLET_MD5_H(a, b, c, d, x, k, s) \
  a += (x) + (k) + ((b) ^ ((c) ^ (d)));    \
  a = std::rotl(a, s) + (b)
#define QUILLET_MD5_I(a, b, c, d, x, k, s) \
  a += (x) + (k) + ((c) ^ ((b) | ~(d)));   \
  a = std::rotl(a, s) + (b)

// Compresses `blocks` consecutive 64-byte blocks into the state.
void Compress(std::uint32_t state[4], const std::uint8_t* p, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, p += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadWord(p + 4 * i);
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    QUILLET_MD5_F(a, b, c, d, x[0], 0xd76aa478u, 7);
    QUILLET_MD5_F(d, a, b, c, x[1], 0xe8c7b756u, 12);
    QUILLET_MD5_F(c, d, a, b, x[2], 0x242070dbu, 17);
    QUILLET_MD5_F(b, c, d, a, x[3], 0xc1bdceeeu, 22);
    QUILLET_MD5_F(a, b, c, d, x[4], 0xf57c0fafu, 7);
    QUILLET_MD5_F(d, a, b, c, x[5], 0x4787c62au, 12);
    QUILLET_MD5_F(c, d, a, b, x[6], 0xa8304613u, 17);
    QUILLET_MD5_F(b, c, d, a, x[7], 0xfd469501u, 22);
    QUILLET_MD5_F(a, b, c, d, x[8], 0x698098d8u, 7);
    QUILLET_MD5_F(d, a, b, c, x[9], 0x8b44f7afu, 12);
    QUILLET_MD5_F(c, d, a, b, x[10], 0xffff5bb1u, 17);
    QUILLET_MD5_F(b, c, d, a, x[11], 0x895cd7beu, 22);
    QUILLET_MD5_F(a, b, c, d, x[12], 0x6b901122u, 7);
    QUILLET_MD5_F(d, a, b, c, x[13], 0xfd987193u, 12);
    QUILLET_MD5_F(c, d, a, b, x[14], 0xa679438eu, 17);
    QUILLET_MD5_F(b, c, d, a, x[15], 0x49b40821u, 22);

    QUILLET_MD5_G(a, b, c, d, x[1], 0xf61e2562u, 5);
    QUILLET_MD5_G(d, a, b, c, x[6], 0xc040b340u, 9);
    QUILLET_MD5_G(c, d, a, b, x[11], 0x265e5a51u, 14);
    QUILLET_MD5_G(b, c, d, a, x[0], 0xe9b6c7aau, 20);
    QUILLET_MD5_G(a, b, c, d, x[5], 0xd62f105du, 5);
    QUILLET_MD5_G(d, a, b, c, x[10], 0x02441453u, 9);
    QUILLET_MD5_G(c, d, a, b, x[15], 0xd8a1e681u, 14);
    QUILLET_MD5_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
    QUILLET_MD5_G(a, b, c, d, x[9], 0x21e1cde6u, 5);
    QUILLET_MD5_G(d, a, b, c, x[14], 0xc33707d6u, 9);
    QUILLET_MD5_G(c, d, a, b, x[3], 0xf4d50d87u, 14);
    QUILLET_MD5_G(b, c, d, a, x[8], 0x455a14edu, 20);
    QUILLET_MD5_G(a, b, c, d, x[13], 0xa9e3e905u, 5);
    QUILLET_MD5_G(d, a, b, c, x[2], 0xfcefa3f8u, 9);
    QUILLET_MD5_G(c, d, a, b, x[7], 0x676f02d9u, 14);
    QUILLET_MD5_G(b, c, d, a, x[12], 0x8d2a4c8au, 20);

    QUILLET_MD5_H(a, b, c, d, x[5], 0xfffa3942u, 4);
    QUILLET_MD5_H(d, a, b, c, x[8], 0x8771f681u, 11);
    QUILLET_MD5_H(c, d, a, b, x[11], 0x6d9d6122u, 16);
    QUILLET_MD5_H(b, c, d, a, x[14], 0xfde5380cu, 23);
    QUILLET_MD5_H(a, b, c, d, x[1], 0xa4beea44u, 4);
    QUILLET_MD5_H(d, a, b, c, x[4], 0x4bdecfa9u, 11);
    QUILLET_MD5_H(c, d, a, b, x[7], 0xf6bb4b60u, 16);
    QUILLET_MD5_H(b, c, d, a, x[10], 0xbebfbc70u, 23);
    QUILLET_MD5_H(a, b, c, d, x[13], 0x289b7ec6u, 4);
    QUILLET_MD5_H(d, a, b, c, x[0], 0xeaa127fau, 11);
    QUILLET_MD5_H(c, d, a, b, x[3], 0xd4ef3085u, 16);
    QUILLET_MD5_H(b, c, d, a, x[6], 0x04881d05u, 23);
    QUILLET_MD5_H(a, b, c, d, x[9], 0xd9d4d039u, 4);
    QUILLET_MD5_H(d, a, b, c, x[12], 0xe6db99e5u, 11);
    QUILLET_MD5_H(c, d, a, b, x[15], 0x1fa27cf8u, 16);
    QUILLET_MD5_H(b, c, d, a, x[2], 0xc4ac5665u, 23);

    QUILLET_MD5_I(a, b, c, d, x[0], 0xf4292244u, 6);
    QUILLET_MD5_I(d, a, b, c, x[7], 0x432aff97u, 10);
    QUILLET_MD5_I(c, d, a, b, x[14], 0xab9423a7u, 15);
    QUILLET_MD5_I(b, c, d, a, x[5], 0xfc93a039u, 21);
    QUILLET_MD5_I(a, b, c, d, x[12], 0x655b59c3u, 6);
    QUILLET_MD5_I(d, a, b, c, x[3], 0x8f0ccc92u, 10);
    QUILLET_MD5_I(c, d, a, b, x[10], 0xffeff47du, 15);
    QUILLET_MD5_I(b, c, d, a, x[1], 0x85845dd1u, 21);
    QUILLET_MD5_I(a, b, c, d, x[8], 0x6fa87e4fu, 6);
    QUILLET_MD5_I(d, a, b, c, x[15], 0xfe2ce6e0u, 10);
    QUILLET_MD5_I(c, d, a, b, x[6], 0xa3014314u, 15);
    QUILLET_MD5_I(b, c, d, a, x[13], 0x4e0811a1u, 21);
    QUILLET_MD5_I(a, b, c, d, x[4], 0xf7537e82u, 6);
    QUILLET_MD5_I(d, a, b, c, x[11], 0xbd3af235u, 10);
    QUILLET_MD5_I(c, d, a, b, x[2], 0x2ad7d2bbu, 15);
    QUILLET_MD5_I(b, c, d, a, x[9], 0xeb86d391u, 21);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef QUILLET_MD5_F
#undef QUILLET_MD5_G
#undef QUILLET_MD5_H
#undef QUILLET_MD5_I

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads and digests in turn on the calling thread; `digestPiece(bytes, size)`
// answers false to stop.
template <class DigestPiece>
Md5FileResult ReadInTurn(int fd, DigestPiece& digestPiece) {
  // Small enough to stay in the processor's cache between the read and the digest.
  constexpr std::size_t kBufferSize = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBufferSize]);
  if (!buffer) return Md5FileResult::kReadFailed;
  while (true) {
    const ssize_t n = ::read(fd, buffer.get(), kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Md5FileResult::kReadFailed;
    if (n == 0) return Md5FileResult::kOk;
    if (!digestPiece(buffer.get(), static_cast<std::size_t>(n))) return Md5FileResult::kStopped;
  }
}

// The digest keeps one processor busy, and the copy of the file out of the system's
// cache would add a tenth to its time. With a second processor a reading thread
// fills a ring of pieces while the calling thread digests the ones before, so the
// copy runs beside the digest. The ring (1 MiB) stays in the processors' caches.
class ReadingThread {
 public:
  static constexpr std::size_t kPieceSize = 128 * 1024;
  static constexpr std::size_t kPieces = 8;

  // Worth a thread: a file of several rings, with a processor to spare.
  static bool Worthwhile(const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(4 * kPieces * kPieceSize)) return false;
    cpu_set_t cpus;
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
  }

  explicit ReadingThread(int fd) : fd_(fd) {}
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;
  ~ReadingThread() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  // False, with nothing read, when the ring or the thread cannot be had.
  bool Start() {
    buffer_.reset(new (std::nothrow) std::uint8_t[kPieces * kPieceSize]);
    if (!buffer_) return false;
    try {
      thread_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  template <class DigestPiece>
  Md5FileResult Digest(DigestPiece& digestPiece) {
    for (std::uint64_t i = 0;; ++i) {
      ssize_t n;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return filled_ > i; });
        n = length_[i % kPieces];
      }
      if (n < 0) {
        errno = cause_;
        return Md5FileResult::kReadFailed;
      }
      if (n == 0) return Md5FileResult::kOk;
      const bool more = digestPiece(Piece(i), static_cast<std::size_t>(n));
      bool wake;
      {
        std::lock_guard lock(mutex_);
        digested_ = i + 1;
        stop_ = !more;
        // A reader that found the ring full waits until half of it is free.
        wake = stop_ || filled_ - digested_ == kPieces / 2;
      }
      if (wake) changed_.notify_one();
      if (!more) return Md5FileResult::kStopped;
    }
  }

 private:
  std::uint8_t* Piece(std::uint64_t i) { return buffer_.get() + i % kPieces * kPieceSize; }

  void Read() {
    for (std::uint64_t i = 0;; ++i) {
      {
        std::unique_lock lock(mutex_);
        // Refilled half a ring at a time: one wake-up for every kPieces / 2 pieces.
        if (i - digested_ >= kPieces) changed_.wait(lock, [&] { return stop_ || i - digested_ <= kPieces / 2; });
        if (stop_) return;
      }
      ssize_t n;
      do {
        n = ::read(fd_, Piece(i), kPieceSize);
      } while (n < 0 && errno == EINTR);
      {
        std::lock_guard lock(mutex_);
        if (n < 0) cause_ = errno;
        length_[i % kPieces] = n;
        filled_ = i + 1;
      }
      changed_.notify_one();
      if (n <= 0) return;
    }
  }

  const int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t filled_ = 0;      // pieces the reader has finished
  std::uint64_t digested_ = 0;    // pieces the digest is done with
  bool stop_ = false;             // the digest wants no more
  ssize_t length_[kPieces] = {};  // bytes in each piece: 0 at the end, -1 for a failed read
  int cause_ = 0;                 // errno of the failed read
};

}  // namespace

void Md5::Reset() {
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  length_ = 0;
  pendingSize_ = 0;
}

void Md5::Update(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  length_ += size;
  if (pendingSize_ != 0) {
    const std::size_t take = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    size -= take;
    if (pendingSize_ < sizeof pending_) return;
    Compress(state_, pending_, 1);
    pendingSize_ = 0;
  }
  if (size >= 64) {
    Compress(state_, p, size / 64);
    p += size / 64 * 64;
    size %= 64;
  }
  if (size != 0) std::memcpy(pending_, p, size);
  pendingSize_ = size;
}

Md5Digest Md5::Final() {
  // A 1 bit, zeros up to 56 bytes modulo 64, then the message length in bits,
  // least significant byte first.
  std::uint8_t tail[128] = {0x80};
  const std::size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  std::uint64_t bits = length_ * 8;
  for (int i = 0; i < 8; ++i, bits >>= 8) tail[padding + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits);
  Update(tail, padding + 8);

  Md5Digest digest;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      digest[static_cast<std::size_t>(4 * i + j)] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  Reset();
  return digest;
}

Md5Digest Md5Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Final();
}

std::string Md5Hex(const Md5Digest& digest, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (std::uint8_t byte : digest) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

Md5FileResult Md5OfFile(const std::string& path, Md5Digest& digest, const Md5FileProgress& progress) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return Md5FileResult::kCannotOpen;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return Md5FileResult::kCannotOpen;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Md5FileResult::kCannotOpen;
  }
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  Md5 md5;
  std::int64_t done = 0;
  const auto digestPiece = [&](const std::uint8_t* bytes, std::size_t size) {
    md5.Update(bytes, size);
    done += static_cast<std::int64_t>(size);
    return !progress || progress(done, st.st_size);
  };
  Md5FileResult result;
  if (ReadingThread reader(file.fd); ReadingThread::Worthwhile(st) && reader.Start())
    result = reader.Digest(digestPiece);
  else
    result = ReadInTurn(file.fd, digestPiece);
  if (result == Md5FileResult::kOk) digest = md5.Final();
  return result;
}

std::optional<Md5Digest> Md5OfText(std::string_view utf8) {
  const std::optional<std::string> ansi = text::Utf8ToAnsi(utf8);
  if (!ansi) return std::nullopt;
  return Md5Of(*ansi);
}

bool Md5Matches(std::string_view shown, std::string_view checkValue) {
  const std::size_t first = checkValue.find_first_not_of(" \t");
  checkValue = first == std::string_view::npos
                   ? std::string_view()
                   : checkValue.substr(first, checkValue.find_last_not_of(" \t") - first + 1);
  return text::CaseFolded(shown) == text::CaseFolded(checkValue);
}

}  // namespace quillet::tools
