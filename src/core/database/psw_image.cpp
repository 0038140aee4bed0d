#include "database/psw_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "database/psw_image_guarantees.h"
#include "random/process_random.h"

namespace quillet::psw_image {
namespace {

// Capacity estimate, piece by piece (each over-counts the longest piece it covers).
constexpr std::size_t kLeadEstimate = 1056;     // leading and gap filler
constexpr std::size_t kCategoryEstimate = 116;  // a category record
constexpr std::size_t kAccountEstimate = 1212;  // an account record
constexpr std::size_t kTrailEstimate = 1028;    // end of categories and trailing filler
constexpr std::size_t kGrowthHeadroom = 65536;

// Every image is longer than both end fillers together.
constexpr std::size_t kMinimumImage = 2 * guarantee::kEndFillerMin;

inline std::int8_t Signed(std::uint8_t b) noexcept { return static_cast<std::int8_t>(b); }

// Length of the filler at each end: 513 ... 1024.
std::size_t EndFillerLength() noexcept {
  constexpr auto kSpan = guarantee::kEndFillerMax - guarantee::kEndFillerMin + 1;
  return guarantee::kEndFillerMin + static_cast<std::size_t>(process_random::Next()) % kSpan;
}

// A text field: its length in one byte (or two, high first), the pre-filler, the
// text, the post-filler.
void AppendField(ImageBuffer& out, const char* field, std::size_t fieldSize, bool twoByteLength) {
  const std::size_t n = ::strnlen(field, fieldSize);
  const auto low = static_cast<std::uint8_t>(n & 0xFF);
  if (twoByteLength) out.AppendByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
  out.AppendByte(low);
  out.AppendFiller(static_cast<std::size_t>(Spread(Signed(low), 8)));
  out.Append(field, n);
  out.AppendPostFiller();
}

// Walks an image; positions are checked before every read.
class Walker {
 public:
  Walker(const std::uint8_t* image, std::size_t length) : image_(image), length_(length) {}

  int Run(NodeChain& chain) {
    const std::size_t T = length_;
    if (T < kMinimumImage) return kBadData;
    const auto idx = static_cast<std::size_t>(PickInRange(Signed(image_[8]), 32, 127));
    const int v = Signed(image_[idx]);
    if (!guarantee::IsIndexValue(v)) return kBadData;
    const std::size_t at = T - static_cast<std::size_t>(v);
    const auto leading = static_cast<std::size_t>((image_[at] << 8) | image_[at + 1]);
    if (!guarantee::IsLeadingFiller(leading, idx)) return kBadData;
    p_ = leading;
    p_ += static_cast<std::size_t>(PickInRange(Signed(image_[p_ - 1]), 1, 32));
    if (p_ >= T) return kBadData;

    PswCategoryNode* tail = nullptr;
    std::int32_t categoryNumber = 0;
    while (true) {
      if (guarantee::IsEndOfList(image_[p_])) {
        return guarantee::IsTrailingFiller(p_, T, v) ? kOk : kBadData;
      }
      const int d = Signed(image_[p_]);
      const auto k = static_cast<std::size_t>(Spread(static_cast<std::int8_t>(d), 8));
      if (!Fits(1 + k, d, sizeof(PswCategoryNode::name))) return kBadData;
      auto* category = new PswCategoryNode;
      category->sequence = ++categoryNumber;
      category->previous = tail;
      if (tail == nullptr) {
        chain.reset(category);
      } else {
        tail->next = category;
      }
      tail = category;
      if (!TakeText(1 + k, d, category->name)) return kBadData;

      PswAccountNode* accountTail = nullptr;
      std::int32_t accountNumber = 0;
      while (!guarantee::IsEndOfList(image_[p_])) {
        const int f = Signed(image_[p_]);
        const auto kf = static_cast<std::size_t>(Spread(static_cast<std::int8_t>(f), 8));
        if (!Fits(1 + kf, f, sizeof(PswAccountNode::name))) return kBadData;
        auto* account = new PswAccountNode;
        account->sequence = ++accountNumber;
        account->previous = accountTail;
        if (accountTail == nullptr) {
          category->firstAccount = account;
        } else {
          accountTail->next = account;
        }
        accountTail = account;
        if (!TakeText(1 + kf, f, account->name)) return kBadData;
        if (!ShortField(account->account) || !ShortField(account->password) || !LongField(account->url) ||
            !LongField(account->remark)) {
          return kBadData;
        }
      }

      // End of accounts: the skip count follows the 0 and may not lie outside.
      if (p_ + 1 >= T) return kBadData;
      const int s = Signed(image_[p_ + 1]);
      if (!guarantee::IsSkipCount(s)) return kBadData;
      p_ += 2 + static_cast<std::size_t>(s);
      if (p_ >= T) return kBadData;
    }
  }

 private:
  // Whether a text of n bytes after `skip` bytes from p lies in the image and leaves
  // room for the terminator in a node field of `fieldSize` bytes.
  bool Fits(std::size_t skip, int n, std::size_t fieldSize) const {
    if (n < 0) return false;
    const auto count = static_cast<std::size_t>(n);
    return p_ + skip + count <= length_ && count < fieldSize;
  }

  // Copies n bytes after `skip` bytes from p (checked by Fits), then steps over the
  // text and the post-filler that the last byte before it sizes.
  template <std::size_t N>
  bool TakeText(std::size_t skip, int n, char (&field)[N]) {
    const auto count = static_cast<std::size_t>(n);
    std::memcpy(field, image_ + p_ + skip, count);
    p_ += skip + count;
    p_ += static_cast<std::size_t>(PickInRange(Signed(image_[p_ - 1]), 1, 32));
    return p_ < length_;
  }

  // Account and password: a one-byte length.
  template <std::size_t N>
  bool ShortField(char (&field)[N]) {
    const int n = Signed(image_[p_]);
    const auto k = static_cast<std::size_t>(Spread(static_cast<std::int8_t>(n), 8));
    if (!Fits(1 + k, n, N)) return false;
    return TakeText(1 + k, n, field);
  }

  // URL and remark: a two-byte length, high byte first.
  template <std::size_t N>
  bool LongField(char (&field)[N]) {
    if (p_ + 1 >= length_) return false;
    const int n = static_cast<std::int16_t>((image_[p_] << 8) | image_[p_ + 1]);
    const auto k = static_cast<std::size_t>(Spread(Signed(image_[p_ + 1]), 8));
    if (!Fits(2 + k, n, N)) return false;
    return TakeText(2 + k, n, field);
  }

  const std::uint8_t* image_;
  std::size_t length_;
  std::size_t p_ = 0;
};

}  // namespace

ImageBuffer::ImageBuffer(std::size_t capacity) : data_(new std::uint8_t[capacity]), capacity_(capacity) {}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : data_(std::move(other.data_)), capacity_(other.capacity_), length_(other.length_), touched_(other.touched_) {
  other.capacity_ = other.length_ = other.touched_ = 0;
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::move(other.data_);
    capacity_ = other.capacity_;
    length_ = other.length_;
    touched_ = other.touched_;
    other.capacity_ = other.length_ = other.touched_ = 0;
  }
  return *this;
}

ImageBuffer::~ImageBuffer() { Release(); }

void ImageBuffer::Release() noexcept {
  SecureWipe(data_.get(), touched_);
  data_.reset();
  capacity_ = length_ = touched_ = 0;
}

void ImageBuffer::MakeRoom(std::size_t n) {
  if (capacity_ - length_ >= n) return;
  ImageBuffer bigger(capacity_ + n + kGrowthHeadroom);
  if (length_ != 0) std::memcpy(bigger.data_.get(), data_.get(), length_);
  bigger.length_ = bigger.touched_ = length_;
  *this = std::move(bigger);
}

void ImageBuffer::Append(const void* p, std::size_t n) {
  MakeRoom(n);
  if (n != 0) std::memcpy(data_.get() + length_, p, n);
  length_ += n;
  touched_ = std::max(touched_, length_);
}

void ImageBuffer::AppendByte(std::uint8_t b) {
  MakeRoom(1);
  data_[length_++] = b;
  touched_ = std::max(touched_, length_);
}

void ImageBuffer::AppendFiller(std::size_t n) {
  MakeRoom(n);
  for (std::size_t i = 0; i < n; ++i) data_[length_++] = FillerByte();
  touched_ = std::max(touched_, length_);
}

void ImageBuffer::AppendPostFiller() {
  AppendFiller(static_cast<std::size_t>(PickInRange(Signed(data_[length_ - 1]), 1, 32)));
}

void ImageBuffer::ClearUpTo(std::size_t end) noexcept {
  end = std::min(end, capacity_);
  if (end <= length_) return;
  std::memset(data_.get() + length_, 0, end - length_);
  touched_ = std::max(touched_, end);
}

std::uint8_t FillerByte() noexcept {
  int value = process_random::Next();
  for (int redraw = 0; redraw < 5 && (value & 0xFF) == 0; ++redraw) value = process_random::Next();
  return static_cast<std::uint8_t>(value & 0xFF);
}

std::size_t EstimateCapacity(const PswCategoryNode* first) noexcept {
  std::size_t capacity = kLeadEstimate + kTrailEstimate;
  for (const PswCategoryNode* c = first; c != nullptr; c = c->next) {
    capacity += kCategoryEstimate;
    for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) capacity += kAccountEstimate;
  }
  return capacity;
}

int Build(const PswCategoryNode* first, ImageBuffer& image) {
  try {
    ImageBuffer out(EstimateCapacity(first));

    const std::size_t leading = EndFillerLength();
    out.AppendFiller(leading);
    const int v = PickInRange(Signed(static_cast<std::uint8_t>(process_random::Next() & 0xFF)), 32, 127);
    const auto idx = static_cast<std::size_t>(PickInRange(Signed(out.data()[8]), 32, 127));
    out.data()[idx] = static_cast<std::uint8_t>(v);
    out.AppendPostFiller();

    for (const PswCategoryNode* c = first; c != nullptr; c = c->next) {
      const std::size_t d = ::strnlen(c->name, sizeof c->name);
      const auto lengthByte = static_cast<std::uint8_t>(d & 0xFF);
      out.AppendByte(lengthByte);
      out.AppendFiller(static_cast<std::size_t>(Spread(Signed(lengthByte), 8)));
      out.Append(c->name, d);
      out.AppendPostFiller();
      for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) {
        AppendField(out, a->name, sizeof a->name, false);
        AppendField(out, a->account, sizeof a->account, false);
        AppendField(out, a->password, sizeof a->password, false);
        AppendField(out, a->url, sizeof a->url, true);
        AppendField(out, a->remark, sizeof a->remark, true);
      }
      out.AppendByte(0);
      const int skip = Spread(Signed(static_cast<std::uint8_t>(process_random::Next() & 0xFF)), 32);
      out.AppendByte(static_cast<std::uint8_t>(skip));
      out.AppendFiller(static_cast<std::size_t>(skip));
    }
    out.AppendByte(0);
    out.AppendFiller(EndFillerLength());

    const std::size_t T = out.length();
    out.data()[T - static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(leading >> 8);
    out.data()[T - static_cast<std::size_t>(v) + 1] = static_cast<std::uint8_t>(leading & 0xFF);
    image = std::move(out);
    return kOk;
  } catch (const std::bad_alloc&) {
  }
  image = ImageBuffer();
  return kNoMemory;
}

int Read(const std::uint8_t* image, std::size_t length, NodeChain& chain) {
  chain.reset();
  try {
    return Walker(image, length).Run(chain);
  } catch (const std::bad_alloc&) {
    chain.reset();
    return kNoMemory;
  }
}

}  // namespace quillet::psw_image
