#pragma once
// The plain image of a database file, before encryption: the node chain with every
// text preceded by its length and surrounded by random filler, wrapped in long filler
// at both ends. Nothing marks where the structure starts; a byte near the front
// points at the place near the end that holds the length of the leading filler.
//
// Layout (T bytes; positions from 0; "last byte" is the byte just before the piece):
//   leading filler     L0 = 513 ... 1024 bytes; byte idx = PickInRange(byte 8, 32, 127)
//                      holds v in 32 ... 127
//   gap filler         PickInRange(last byte, 1, 32) bytes
//   categories         each: length d (1 byte), Spread(d, 8) filler, the name,
//                      PickInRange(last byte, 1, 32) filler, its accounts, a 0, a skip
//                      count s in 1 ... 32 and s filler bytes
//     accounts         five fields (name, account, password, URL, remark), each: its
//                      length (1 byte; 2 bytes high first for URL and remark),
//                      Spread(low length byte, 8) filler, the text,
//                      PickInRange(last byte, 1, 32) filler
//   end of categories  a 0
//   trailing filler    513 ... 1024 bytes; bytes T - v and T - v + 1 hold L0, high first
//
// The reader accepts exactly what the builder writes (see psw_image_guarantees.h):
// with no check value in the file, these rules are what tells a wrong key apart.
//
// The builder and the walker are apart from the encryption so that benchmarks and
// the fuzzer can reach them directly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string_view>

#include "database/psw_nodes.h"
#include "secure/wipe.h"

namespace quillet::psw_image {

// Results, as those of the file writer and reader.
enum : int { kOk = 0, kNoMemory = 3, kBadData = 4 };

// (|b| mod q) + 1 for a signed byte b (|-128| = 128); q is 8 or 32.
constexpr int Spread(std::int8_t b, int q) noexcept {
  const int magnitude = b < 0 ? -static_cast<int>(b) : b;
  return magnitude % q + 1;
}

// A count in lo ... hi from a signed byte, for 1 <= lo < hi <= 127: the magnitude of
// b (with -128 kept as it is) plus one, reduced modulo hi; a result below lo is shifted
// right until adding lo brings it into range. With (1, 32) it equals Spread(b, 32);
// with (32, 127) it gives |b| + 1 for |b| = 31 ... 126, |b| + 33 for |b| = 0 ... 30,
// 33 for 127 and 32 for -128.
constexpr int PickInRange(std::int8_t b, int lo, int hi) noexcept {
  const std::int8_t a = b < 0 ? static_cast<std::int8_t>(-b) : b;  // -128 stays -128
  int r = a % hi + 1;
  if (r >= lo) return r;
  while (r + lo < 0 || r + lo > hi) r >>= 1;
  return r + lo;
}

// One filler byte from the system's generator; a zero is drawn again, at most five
// more times.
std::uint8_t FillerByte();

// The first capacity of the image buffer: an estimate that over-counts every record.
std::size_t EstimateCapacity(const PswCategoryNode* first) noexcept;

// The image under construction: a block with a capacity and a length. When an append
// does not fit, the content moves to a block larger by the append plus 64 KiB. The
// block is an undumped mapping (secure/wipe.h) and only bytes that were written are
// ever touched, so the generous first capacity costs no memory until it is used;
// those bytes are wiped when the block is released.
class ImageBuffer {
 public:
  ImageBuffer() = default;
  explicit ImageBuffer(std::size_t capacity);  // std::bad_alloc when memory runs out
  ImageBuffer(ImageBuffer&& other) noexcept;
  ImageBuffer& operator=(ImageBuffer&& other) noexcept;
  ~ImageBuffer();

  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t length() const noexcept { return length_; }
  std::size_t capacity() const noexcept { return capacity_; }

  void Append(const void* p, std::size_t n);
  void AppendByte(std::uint8_t b);
  void AppendFiller(std::size_t n);
  // Filler sized by the byte just before it: PickInRange(last byte, 1, 32).
  void AppendPostFiller();
  // Zeroes the capacity after the length up to `end` (at most the capacity), for an
  // encryption that pads in place and reads those bytes.
  void ClearUpTo(std::size_t end) noexcept;

 private:
  void MakeRoom(std::size_t n);
  void Release() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t touched_ = 0;  // bytes from the start that may hold image data
};

// The five texts of an account in image order: name, account, password, URL, remark.
inline constexpr std::size_t kAccountFields = 5;
using AccountFields = std::array<std::string_view, kAccountFields>;

// Builds the image of a chain (null for an empty database), or straight from the
// lists (the same bytes the lists' node chain would give), into a buffer of the
// estimated capacity. Result 0, or 3 when memory runs out (the buffer is empty then).
int Build(const PswCategoryNode* first, ImageBuffer& image);
int Build(const CategoryList& categories, ImageBuffer& image);

// Reads `length` bytes of an image into a chain. Result 0; 4 when the image breaks
// what the builder guarantees (psw_image_guarantees.h) or a structure check fails (a
// damaged image or a wrong key), with `chain` holding the records read before
// the failing check; 3 when memory runs out, with an empty chain. No byte outside the
// image is ever read: a position computed from the bytes that falls outside it, or a
// length longer than the node field it would fill, is bad data.
int Read(const std::uint8_t* image, std::size_t length, NodeChain& chain);
// The same straight into the lists, numbered 1, 2, 3 ... in image order, without the
// fixed-size nodes in between, their texts from `texts`; on bad data they hold what
// was read before the check.
int Read(const std::uint8_t* image, std::size_t length, CategoryList& categories, const TextAllocator& texts = {});
// What becomes of the bytes of an image that have been read: page-aligned spans, in
// order, each called once, never read again.
using ReadBytesHandler = std::function<void(std::uint8_t* bytes, std::size_t n)>;
// The same for an image in a block of its own (AllocateUndumped, secure/wipe.h, or a
// record arena's image room): what has been read is handed to `handBack` while the
// reading goes on, by default wiped and its pages given back to the system, so that
// the image and the lists made of it are never both whole in memory. The bytes read
// are gone afterwards, whatever the result.
int ReadDiscarding(std::uint8_t* image, std::size_t length, CategoryList& categories, const TextAllocator& texts,
                   const ReadBytesHandler& handBack = WipeAndDiscardPages);

}  // namespace quillet::psw_image
