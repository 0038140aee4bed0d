#include "database/psw_image.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "database/psw_image_guarantees.h"
#include "random/system_random.h"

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
std::size_t EndFillerLength() {
  constexpr auto kSpan = guarantee::kEndFillerMax - guarantee::kEndFillerMin + 1;
  return guarantee::kEndFillerMin + static_cast<std::size_t>(system_random::Next()) % kSpan;
}

// A text field: its length in one byte (or two, high first), the pre-filler, the
// text, the post-filler.
void AppendField(ImageBuffer& out, std::string_view text, bool twoByteLength) {
  const std::size_t n = text.size();
  const auto low = static_cast<std::uint8_t>(n & 0xFF);
  if (twoByteLength) out.AppendByte(static_cast<std::uint8_t>((n >> 8) & 0xFF));
  out.AppendByte(low);
  out.AppendFiller(static_cast<std::size_t>(Spread(Signed(low), 8)));
  out.Append(text.data(), n);
  out.AppendPostFiller();
}

// The room of each node field, terminator included: a longer text in an image is bad
// data, whether it is read into nodes or into the lists.
constexpr std::size_t kCategoryNameRoom = sizeof(PswCategoryNode::name);
constexpr std::size_t kFieldRoom[kAccountFields] = {sizeof(PswAccountNode::name), sizeof(PswAccountNode::account),
                                                    sizeof(PswAccountNode::password), sizeof(PswAccountNode::url),
                                                    sizeof(PswAccountNode::remark)};

// A text of a node field: up to its first zero byte.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) noexcept {
  return {field, ::strnlen(field, N)};
}

// A text of the lists, cut to its node field as the node chain would cut it (the
// lists never hold a longer one: texts are checked where they enter them).
std::string_view ListText(std::string_view text, std::size_t room) noexcept {
  return text.substr(0, std::min(text.size(), room - 1));
}

// The images' sources: a node chain, or the lists themselves.
struct NodeSource {
  const PswCategoryNode* first;

  template <class OnCategory, class OnAccount, class OnEnd>
  void Walk(OnCategory onCategory, OnAccount onAccount, OnEnd onEnd) const {
    for (const PswCategoryNode* c = first; c != nullptr; c = c->next) {
      onCategory(FieldText(c->name));
      for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) {
        onAccount(AccountFields{FieldText(a->name), FieldText(a->account), FieldText(a->password), FieldText(a->url),
                                FieldText(a->remark)});
      }
      onEnd();
    }
  }
};

struct ListSource {
  const CategoryList& categories;

  template <class OnCategory, class OnAccount, class OnEnd>
  void Walk(OnCategory onCategory, OnAccount onAccount, OnEnd onEnd) const {
    for (const CategoryRecord& c : categories) {
      onCategory(ListText(c.name, kCategoryNameRoom));
      for (const AccountRecord& a : c.accounts) {
        onAccount(AccountFields{ListText(a.name, kFieldRoom[0]), ListText(a.account, kFieldRoom[1]),
                                ListText(a.password, kFieldRoom[2]), ListText(a.url, kFieldRoom[3]),
                                ListText(a.remark, kFieldRoom[4])});
      }
      onEnd();
    }
  }
};

template <class Source>
std::size_t Estimate(const Source& source) noexcept {
  std::size_t capacity = kLeadEstimate + kTrailEstimate;
  source.Walk([&](std::string_view) { capacity += kCategoryEstimate; },
              [&](const AccountFields&) { capacity += kAccountEstimate; }, [] {});
  return capacity;
}

template <class Source>
int BuildFrom(const Source& source, ImageBuffer& image) {
  try {
    ImageBuffer out(Estimate(source));

    const std::size_t leading = EndFillerLength();
    out.AppendFiller(leading);
    const int v = PickInRange(Signed(system_random::NextByte()), 32, 127);
    const auto idx = static_cast<std::size_t>(PickInRange(Signed(out.data()[8]), 32, 127));
    out.data()[idx] = static_cast<std::uint8_t>(v);
    out.AppendPostFiller();

    source.Walk(
        [&](std::string_view name) {
          const auto lengthByte = static_cast<std::uint8_t>(name.size() & 0xFF);
          out.AppendByte(lengthByte);
          out.AppendFiller(static_cast<std::size_t>(Spread(Signed(lengthByte), 8)));
          out.Append(name.data(), name.size());
          out.AppendPostFiller();
        },
        [&](const AccountFields& fields) {
          for (std::size_t i = 0; i < kAccountFields; ++i) AppendField(out, fields[i], i >= 3);
        },
        [&] {
          out.AppendByte(0);
          const int skip = Spread(Signed(system_random::NextByte()), 32);
          out.AppendByte(static_cast<std::uint8_t>(skip));
          out.AppendFiller(static_cast<std::size_t>(skip));
        });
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

// What the walker reads goes to a sink: a category, then an account with its name,
// then the account's other fields one by one (so that on bad data the sink holds
// what was read before the failing check).
class NodeSink {
 public:
  explicit NodeSink(NodeChain& chain) : chain_(chain) {}

  void Category(std::string_view name) {
    auto* category = new PswCategoryNode;
    category->sequence = ++categoryNumber_;
    category->previous = tail_;
    if (tail_ == nullptr) {
      chain_.reset(category);
    } else {
      tail_->next = category;
    }
    tail_ = category;
    accountTail_ = nullptr;
    accountNumber_ = 0;
    Copy(category->name, name);
  }

  void Account(std::string_view name) {
    auto* account = new PswAccountNode;
    account->sequence = ++accountNumber_;
    account->previous = accountTail_;
    if (accountTail_ == nullptr) {
      tail_->firstAccount = account;
    } else {
      accountTail_->next = account;
    }
    accountTail_ = account;
    Copy(account->name, name);
  }

  void Field(std::size_t which, std::string_view text) {
    switch (which) {
      case 1:
        Copy(accountTail_->account, text);
        break;
      case 2:
        Copy(accountTail_->password, text);
        break;
      case 3:
        Copy(accountTail_->url, text);
        break;
      default:
        Copy(accountTail_->remark, text);
        break;
    }
  }

 private:
  // The walker has checked that the text leaves room for the terminator.
  template <std::size_t N>
  static void Copy(char (&field)[N], std::string_view text) noexcept {
    std::memcpy(field, text.data(), text.size());
  }

  NodeChain& chain_;
  PswCategoryNode* tail_ = nullptr;
  PswAccountNode* accountTail_ = nullptr;
  std::int32_t categoryNumber_ = 0;
  std::int32_t accountNumber_ = 0;
};

class ListSink {
 public:
  ListSink(CategoryList& categories, const TextAllocator& texts) : categories_(categories), texts_(texts) {}

  void Category(std::string_view name) {
    CategoryRecord& category = categories_.emplace_back(texts_);
    category.sequence = static_cast<std::int32_t>(categories_.size());
    category.name.assign(name.data(), name.size());
  }

  void Account(std::string_view name) {
    AccountList& accounts = categories_.back().accounts;
    account_ = &accounts.emplace_back(texts_);
    account_->sequence = static_cast<std::int32_t>(accounts.size());
    account_->name.assign(name.data(), name.size());
  }

  void Field(std::size_t which, std::string_view text) {
    SecureString* fields[] = {&account_->name, &account_->account, &account_->password, &account_->url,
                              &account_->remark};
    fields[which]->assign(text.data(), text.size());
  }

 private:
  CategoryList& categories_;
  TextAllocator texts_;
  AccountRecord* account_ = nullptr;
};

// Walks an image into a sink; positions are checked before every read.
template <class Sink>
class Walker {
 public:
  Walker(const std::uint8_t* image, std::size_t length, Sink& sink) : image_(image), length_(length), sink_(sink) {}
  // The image may be handed back behind the reading (ReadDiscarding): `image` is the
  // block it lies in.
  void HandBackBehind(std::uint8_t* image, const ReadBytesHandler& handBack) noexcept {
    discard_ = image;
    handBack_ = &handBack;
  }

  int Run() {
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

    while (true) {
      if (guarantee::IsEndOfList(image_[p_])) {
        return guarantee::IsTrailingFiller(p_, T, v) ? kOk : kBadData;
      }
      std::string_view name;
      if (!ShortText(kCategoryNameRoom, name)) return kBadData;
      sink_.Category(name);
      if (!StepOverPostFiller()) return kBadData;

      while (!guarantee::IsEndOfList(image_[p_])) {
        if (!ShortText(kFieldRoom[0], name)) return kBadData;
        sink_.Account(name);
        if (!StepOverPostFiller()) return kBadData;
        for (std::size_t i = 1; i < kAccountFields; ++i) {
          std::string_view text;
          if (!(i < 3 ? ShortText(kFieldRoom[i], text) : LongText(kFieldRoom[i], text))) return kBadData;
          sink_.Field(i, text);
          if (!StepOverPostFiller()) return kBadData;
        }
        DiscardRead();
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
  // The text of n bytes after `skip` bytes from p, when it lies in the image and
  // leaves room for the terminator in a node field of `room` bytes; p moves past it.
  bool Take(std::size_t skip, int n, std::size_t room, std::string_view& text) {
    if (n < 0) return false;
    const auto count = static_cast<std::size_t>(n);
    if (p_ + skip + count > length_ || count >= room) return false;
    text = {reinterpret_cast<const char*>(image_ + p_ + skip), count};
    p_ += skip + count;
    return true;
  }

  // The post-filler that the last byte before it sizes.
  bool StepOverPostFiller() {
    p_ += static_cast<std::size_t>(PickInRange(Signed(image_[p_ - 1]), 1, 32));
    return p_ < length_;
  }

  // Names, account and password: a one-byte length.
  bool ShortText(std::size_t room, std::string_view& text) {
    const int n = Signed(image_[p_]);
    return Take(1 + static_cast<std::size_t>(Spread(static_cast<std::int8_t>(n), 8)), n, room, text);
  }

  // URL and remark: a two-byte length, high byte first.
  bool LongText(std::size_t room, std::string_view& text) {
    if (p_ + 1 >= length_) return false;
    const int n = static_cast<std::int16_t>((image_[p_] << 8) | image_[p_ + 1]);
    return Take(2 + static_cast<std::size_t>(Spread(Signed(image_[p_ + 1]), 8)), n, room, text);
  }

  // Hands back the pages before the one that holds the byte before p (the last that
  // may still be read), a few at a time.
  void DiscardRead() noexcept {
    static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kStep = std::size_t{1} << 20;
    if (discard_ == nullptr) return;
    const std::size_t end = (p_ - 1) / kPage * kPage;
    if (end < discarded_ + kStep) return;
    (*handBack_)(discard_ + discarded_, end - discarded_);
    discarded_ = end;
  }

  const std::uint8_t* image_;
  std::size_t length_;
  Sink& sink_;
  std::size_t p_ = 0;
  std::uint8_t* discard_ = nullptr;
  const ReadBytesHandler* handBack_ = nullptr;
  std::size_t discarded_ = 0;
};

}  // namespace

ImageBuffer::ImageBuffer(std::size_t capacity)
    : data_(static_cast<std::uint8_t*>(AllocateUndumped(capacity))), capacity_(capacity) {}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(other.capacity_),
      length_(other.length_),
      touched_(other.touched_) {
  other.capacity_ = other.length_ = other.touched_ = 0;
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = other.capacity_;
    length_ = other.length_;
    touched_ = other.touched_;
    other.capacity_ = other.length_ = other.touched_ = 0;
  }
  return *this;
}

ImageBuffer::~ImageBuffer() { Release(); }

void ImageBuffer::Release() noexcept {
  SecureWipe(data_, touched_);
  ReleaseUndumped(data_, capacity_);
  data_ = nullptr;
  capacity_ = length_ = touched_ = 0;
}

void ImageBuffer::MakeRoom(std::size_t n) {
  if (capacity_ - length_ >= n) return;
  ImageBuffer bigger(capacity_ + n + kGrowthHeadroom);
  if (length_ != 0) std::memcpy(bigger.data_, data_, length_);
  bigger.length_ = bigger.touched_ = length_;
  *this = std::move(bigger);
}

void ImageBuffer::Append(const void* p, std::size_t n) {
  MakeRoom(n);
  if (n != 0) std::memcpy(data_ + length_, p, n);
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
  std::memset(data_ + length_, 0, end - length_);
  touched_ = std::max(touched_, end);
}

std::uint8_t FillerByte() {
  std::uint8_t value = system_random::NextByte();
  for (int redraw = 0; redraw < 5 && value == 0; ++redraw) value = system_random::NextByte();
  return value;
}

std::size_t EstimateCapacity(const PswCategoryNode* first) noexcept { return Estimate(NodeSource{first}); }

int Build(const PswCategoryNode* first, ImageBuffer& image) { return BuildFrom(NodeSource{first}, image); }

int Build(const CategoryList& categories, ImageBuffer& image) { return BuildFrom(ListSource{categories}, image); }

int Read(const std::uint8_t* image, std::size_t length, NodeChain& chain) {
  chain.reset();
  try {
    NodeSink sink(chain);
    return Walker(image, length, sink).Run();
  } catch (const std::bad_alloc&) {
    chain.reset();
    return kNoMemory;
  }
}

int Read(const std::uint8_t* image, std::size_t length, CategoryList& categories, const TextAllocator& texts) {
  categories.clear();
  try {
    ListSink sink(categories, texts);
    return Walker(image, length, sink).Run();
  } catch (const std::bad_alloc&) {
    categories.clear();
    return kNoMemory;
  }
}

int ReadDiscarding(std::uint8_t* image, std::size_t length, CategoryList& categories, const TextAllocator& texts,
                   const ReadBytesHandler& handBack) {
  categories.clear();
  try {
    ListSink sink(categories, texts);
    Walker walker(image, length, sink);
    walker.HandBackBehind(image, handBack);
    return walker.Run();
  } catch (const std::bad_alloc&) {
    categories.clear();
    return kNoMemory;
  }
}

}  // namespace quillet::psw_image
