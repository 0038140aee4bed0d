// The plain image of a database file: the counting functions, the layout the builder
// writes, and the walker's structure checks on hand-made and damaged images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/psw_image.h"
#include "database/psw_nodes.h"
#include "test_support.h"

namespace quillet {
namespace {

using psw_image::PickInRange;
using psw_image::Spread;

std::int8_t S(int byte) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(byte)); }

TEST(PswImage, SpreadAndPickInRangeCountAsDocumented) {
  struct Case {
    int byte;
    int spread8;
    int pick32to127;
  };
  const Case cases[] = {
      {0x00, 1, 33}, {0x01, 2, 34}, {0x05, 6, 38},  {0x07, 8, 40}, {0x08, 1, 41}, {0x1E, 7, 63},
      {0x1F, 8, 32}, {0x20, 1, 33}, {0x7E, 7, 127}, {0x7F, 8, 33}, {0x80, 1, 32}, {0x81, 8, 33},
      {0xC8, 1, 57}, {0xE2, 7, 63}, {0xE1, 8, 32},  {0xFF, 2, 34},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Spread(S(c.byte), 8), c.spread8) << c.byte;
    EXPECT_EQ(PickInRange(S(c.byte), 32, 127), c.pick32to127) << c.byte;
  }
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(PickInRange(S(b), 1, 32), Spread(S(b), 32)) << b;
    const int pick = PickInRange(S(b), 32, 127);
    EXPECT_TRUE(pick >= 32 && pick <= 127) << b;
  }
}

// Builds nodes by hand.
struct ChainBuilder {
  NodeChain chain;
  PswCategoryNode* tail = nullptr;
  PswAccountNode* accountTail = nullptr;

  template <std::size_t N>
  static void Put(char (&field)[N], const std::string& text) {
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.data(), text.size());
  }
  ChainBuilder& Category(const std::string& name) {
    auto* node = new PswCategoryNode;
    Put(node->name, name);
    node->previous = tail;
    if (tail) {
      tail->next = node;
    } else {
      chain.reset(node);
    }
    tail = node;
    accountTail = nullptr;
    return *this;
  }
  ChainBuilder& Account(const std::string& name, const std::string& account, const std::string& password,
                        const std::string& url, const std::string& remark) {
    auto* node = new PswAccountNode;
    Put(node->name, name);
    Put(node->account, account);
    Put(node->password, password);
    Put(node->url, url);
    Put(node->remark, remark);
    node->previous = accountTail;
    if (accountTail) {
      accountTail->next = node;
    } else {
      tail->firstAccount = node;
    }
    accountTail = node;
    return *this;
  }
};

// A chain as text, for comparisons: categories and their accounts with all texts.
std::string Describe(const PswCategoryNode* c) {
  std::string out;
  for (; c != nullptr; c = c->next) {
    out.append("C").append(std::to_string(c->sequence)).append("<").append(c->name).append(">");
    for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) {
      out.append(" A").append(std::to_string(a->sequence)).append("<").append(a->name);
      for (const char* field : {a->account, a->password, a->url, a->remark}) out.append("|").append(field);
      out.append(">");
    }
    out += "\n";
  }
  return out;
}

// Walks an image copied into a heap block of exactly its length, so that a read
// outside it shows under AddressSanitizer.
int ReadExact(const std::uint8_t* data, std::size_t length, NodeChain& chain) {
  auto copy = std::make_unique<std::uint8_t[]>(length == 0 ? 1 : length);
  if (length != 0) std::memcpy(copy.get(), data, length);
  return psw_image::Read(copy.get(), length, chain);
}

struct Built {
  psw_image::ImageBuffer buffer;
  std::size_t length = 0;
  const std::uint8_t* data() const { return buffer.data(); }
};

Built BuildImage(const PswCategoryNode* first) {
  Built image;
  EXPECT_EQ(psw_image::Build(first, image.buffer), psw_image::kOk);
  image.length = image.buffer.length();
  return image;
}

// Follows the layout of a built image from its start bytes and checks each piece.
class LayoutReader {
 public:
  explicit LayoutReader(const Built& image) : image_(image.data()), length_(image.length) {}

  // Finds the start of the structure from the index byte and the start bytes.
  void Start() {
    idx_ = static_cast<std::size_t>(PickInRange(S(image_[8]), 32, 127));
    v_ = image_[idx_];
    ASSERT_GE(v_, 32);
    ASSERT_LE(v_, 127);
    leading_ = (image_[length_ - v_] << 8) | image_[length_ - v_ + 1];
    ASSERT_GE(leading_, 513u);
    ASSERT_LE(leading_, 1024u);
    p_ = leading_ + static_cast<std::size_t>(PickInRange(S(image_[leading_ - 1]), 1, 32));
  }

  // A field: its length bytes as given, `pre` filler bytes, the text, the post-filler.
  void Field(const std::vector<std::uint8_t>& lengthBytes, std::size_t pre, const std::string& text) {
    for (std::size_t i = 0; i < lengthBytes.size(); ++i) ASSERT_EQ(image_[p_ + i], lengthBytes[i]) << "at " << p_;
    p_ += lengthBytes.size() + pre;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(image_ + p_), text.size()), text);
    p_ += text.size();
    p_ += static_cast<std::size_t>(PickInRange(S(image_[p_ - 1]), 1, 32));
  }

  void EndOfAccounts() {
    ASSERT_EQ(image_[p_], 0);
    const int skip = image_[p_ + 1];
    ASSERT_GE(skip, 1);
    ASSERT_LE(skip, 32);
    p_ += 2 + static_cast<std::size_t>(skip);
  }

  void End() {
    ASSERT_EQ(image_[p_], 0);
    const std::size_t trailing = length_ - p_ - 1;
    EXPECT_GE(trailing, 513u);
    EXPECT_LE(trailing, 1024u);
  }

  std::size_t leading() const { return leading_; }

 private:
  const std::uint8_t* image_;
  std::size_t length_;
  std::size_t idx_ = 0, leading_ = 0, p_ = 0;
  int v_ = 0;
};

TEST(PswImage, LayoutOfASmallKnownDatabase) {
  const std::string password32(32, 'p');
  const std::string url128(128, 'u');
  const std::string remark768(768, 'r');
  const std::string remark200(200, 'm');
  ChainBuilder b;
  b.Category("Mail")
      .Account("n", "", password32, url128, remark768)
      .Account("seven77", "eight888", "", "", remark200)
      .Category("Empty");
  // Every build draws anew: many of them meet many filler lengths and index bytes.
  for (int build = 0; build < 50; ++build) {
    const Built image = BuildImage(b.chain.get());
    LayoutReader r(image);
    ASSERT_NO_FATAL_FAILURE(r.Start());
    // Pre-filler counts: Spread(low length byte, 8).
    ASSERT_NO_FATAL_FAILURE(r.Field({4}, 5, "Mail"));
    ASSERT_NO_FATAL_FAILURE(r.Field({1}, 2, "n"));
    ASSERT_NO_FATAL_FAILURE(r.Field({0}, 1, ""));
    ASSERT_NO_FATAL_FAILURE(r.Field({32}, 1, password32));
    ASSERT_NO_FATAL_FAILURE(r.Field({0x00, 0x80}, 1, url128));  // 0x80 is -128: Spread 1
    ASSERT_NO_FATAL_FAILURE(r.Field({0x03, 0x00}, 1, remark768));
    ASSERT_NO_FATAL_FAILURE(r.Field({7}, 8, "seven77"));
    ASSERT_NO_FATAL_FAILURE(r.Field({8}, 1, "eight888"));
    ASSERT_NO_FATAL_FAILURE(r.Field({0}, 1, ""));
    ASSERT_NO_FATAL_FAILURE(r.Field({0x00, 0x00}, 1, ""));
    ASSERT_NO_FATAL_FAILURE(r.Field({0x00, 0xC8}, 1, remark200));  // 0xC8 is -56: Spread 1
    ASSERT_NO_FATAL_FAILURE(r.EndOfAccounts());
    ASSERT_NO_FATAL_FAILURE(r.Field({5}, 6, "Empty"));  // a category without accounts
    ASSERT_NO_FATAL_FAILURE(r.EndOfAccounts());
    ASSERT_NO_FATAL_FAILURE(r.End());
    EXPECT_LE(image.length, psw_image::EstimateCapacity(b.chain.get()));
    EXPECT_EQ(image.buffer.capacity(), psw_image::EstimateCapacity(b.chain.get())) << "one allocation";

    NodeChain chain;
    ASSERT_EQ(psw_image::Read(image.data(), image.length, chain), psw_image::kOk);
    EXPECT_EQ(Describe(chain.get()), "C1<Mail> A1<n||" + password32 + "|" + url128 + "|" + remark768 +
                                         "> A2<seven77|eight888|||" + remark200 + ">\nC2<Empty>\n");
  }
}

TEST(PswImage, BufferGrowsByTheAppendAnd64KiB) {
  psw_image::ImageBuffer buffer(8);
  buffer.Append("abcdef", 6);
  buffer.Append("ghij", 4);
  EXPECT_EQ(buffer.capacity(), 8u + 4u + 65536u);
  buffer.AppendByte('k');
  EXPECT_EQ(buffer.capacity(), 8u + 4u + 65536u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), buffer.length()), "abcdefghijk");
  buffer.ClearUpTo(32);
  EXPECT_TRUE(std::all_of(buffer.data() + 11, buffer.data() + 32, [](std::uint8_t b) { return b == 0; }));
}

TEST(PswImage, EmptyDatabaseIsFillerAroundASingleZero) {
  const Built image = BuildImage(nullptr);
  EXPECT_GE(image.length, 1028u);
  EXPECT_LE(image.length, 1024u + 32u + 1u + 1024u);
  LayoutReader r(image);
  ASSERT_NO_FATAL_FAILURE(r.Start());
  ASSERT_NO_FATAL_FAILURE(r.End());
  NodeChain chain;
  EXPECT_EQ(ReadExact(image.data(), image.length, chain), psw_image::kOk);
  EXPECT_EQ(chain, nullptr);
}

TEST(PswImage, FillerIsRarelyZeroAndDiffersBetweenBuilds) {
  ChainBuilder b;
  b.Category("c").Account("a", "", "", "", "");
  const Built first = BuildImage(b.chain.get());
  const Built second = BuildImage(b.chain.get());
  EXPECT_FALSE(first.length == second.length && std::equal(first.data(), first.data() + first.length, second.data()));
  // About one filler byte in 256^6 stays zero; the structure holds a handful of zeros.
  EXPECT_LT(std::count(first.data(), first.data() + first.length, 0), 12);
}

TEST(PswImage, IndexByteFollowsByteEight) {
  ChainBuilder b;
  b.Category("Bank").Account("acct", "me", "secret", "", "");
  const Built image = BuildImage(b.chain.get());
  const auto oldIdx = static_cast<std::size_t>(PickInRange(S(image.data()[8]), 32, 127));
  const std::uint8_t v = image.data()[oldIdx];
  // Byte 8 of 0x80 puts the index byte at 32, of 0x7F at 33: moving v there keeps
  // the image readable, leaving it behind does not.
  for (const auto& [byte8, idx] : {std::pair{0x80, 32u}, std::pair{0x7F, 33u}}) {
    SecureBytes moved(image.data(), image.data() + image.length);
    moved[8] = static_cast<std::uint8_t>(byte8);
    moved[idx] = v;
    NodeChain chain;
    ASSERT_EQ(ReadExact(moved.data(), image.length, chain), psw_image::kOk) << byte8;
    EXPECT_EQ(Describe(chain.get()), "C1<Bank> A1<acct|me|secret||>\n");
  }
}

// Writes images by hand with fixed filler bytes, to make structures the builder never
// makes: over-long lengths, negative lengths, start bytes outside the image.
class ImageComposer {
 public:
  static constexpr std::uint8_t kFill = 0x11;  // PickInRange(0x11, 1, 32) = 18
  static constexpr std::size_t kIdx = 50;      // PickInRange(0x11, 32, 127)

  explicit ImageComposer(std::size_t leading = 600, int v = 40) : leading_(leading), v_(v) {
    bytes_.assign(leading, kFill);
    bytes_[kIdx] = static_cast<std::uint8_t>(v);
    Post();
  }
  ImageComposer& Byte(int b) {
    bytes_.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  ImageComposer& Fill(std::size_t n) {
    bytes_.insert(bytes_.end(), n, kFill);
    return *this;
  }
  ImageComposer& Post() { return Fill(static_cast<std::size_t>(PickInRange(S(bytes_.back()), 1, 32))); }
  // A field with a one-byte length (or two when `wide`), with the given text length.
  ImageComposer& Text(std::size_t n, bool wide = false, char c = 'x') {
    if (wide) Byte(static_cast<int>(n >> 8));
    Byte(static_cast<int>(n & 0xFF));
    Fill(static_cast<std::size_t>(Spread(S(static_cast<int>(n & 0xFF)), 8)));
    bytes_.insert(bytes_.end(), n, static_cast<std::uint8_t>(c));
    return Post();
  }
  ImageComposer& Account(std::size_t name, std::size_t account, std::size_t password, std::size_t url,
                         std::size_t remark) {
    return Text(name).Text(account).Text(password).Text(url, true).Text(remark, true);
  }
  ImageComposer& EndOfAccounts(int skip = 3) { return Byte(0).Byte(skip).Fill(static_cast<std::size_t>(skip)); }
  // Ends the categories, appends trailing filler and writes the start bytes.
  std::vector<std::uint8_t> Finish(std::size_t trailing = 600) {
    Byte(0).Fill(trailing);
    const std::size_t T = bytes_.size();
    bytes_[T - static_cast<std::size_t>(v_)] = static_cast<std::uint8_t>(leading_ >> 8);
    bytes_[T - static_cast<std::size_t>(v_) + 1] = static_cast<std::uint8_t>(leading_ & 0xFF);
    return bytes_;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t leading_;
  int v_;
};

int Read(const std::vector<std::uint8_t>& image, NodeChain& chain) {
  return ReadExact(image.data(), image.size(), chain);
}

TEST(PswImage, LengthsUpToTheNodeFieldLoadAndLongerOnesAreBadData) {
  struct Case {
    const char* what;
    std::size_t category, name, account, password, url, remark;
    int result;
    std::size_t accountsRead;  // account nodes in the chain afterwards
  };
  const Case cases[] = {
      {"all at the field's room", 35, 33, 33, 33, 129, 771, psw_image::kOk, 1},
      {"category name 36", 36, 1, 0, 0, 0, 0, psw_image::kBadData, 0},
      {"name 34", 35, 34, 0, 0, 0, 0, psw_image::kBadData, 0},
      {"account 34", 35, 33, 34, 0, 0, 0, psw_image::kBadData, 1},
      {"password 34", 35, 33, 0, 34, 0, 0, psw_image::kBadData, 1},
      {"URL 130", 35, 33, 0, 0, 130, 0, psw_image::kBadData, 1},
      {"remark 772", 35, 33, 0, 0, 0, 772, psw_image::kBadData, 1},
  };
  for (const Case& c : cases) {
    ImageComposer composer;
    composer.Text(c.category).Account(c.name, c.account, c.password, c.url, c.remark).EndOfAccounts();
    NodeChain chain;
    EXPECT_EQ(Read(composer.Finish(), chain), c.result) << c.what;
    std::size_t accounts = 0;
    if (chain) {
      EXPECT_EQ(std::strlen(chain->name), c.category) << c.what;
      for (auto* a = chain->firstAccount; a; a = a->next) ++accounts;
    } else {
      EXPECT_EQ(c.category, 36u) << c.what << ": only an over-long category name leaves no category";
    }
    EXPECT_EQ(accounts, c.accountsRead) << c.what;
  }
}

TEST(PswImage, PartialChainOnBadDataHoldsWhatWasRead) {
  ImageComposer composer;
  composer.Text(3).Account(2, 0, 0, 0, 0).Account(2, 0, 0, 0, 0).EndOfAccounts();
  composer.Text(4).Account(5, 0, 0, 0, 0);
  composer.Byte(0x00).Byte(0xF0);  // an end of accounts whose skip count is negative
  NodeChain chain;
  EXPECT_EQ(Read(composer.Finish(), chain), psw_image::kBadData);
  EXPECT_EQ(Describe(chain.get()), "C1<xxx> A1<xx||||> A2<xx||||>\nC2<xxxx> A1<xxxxx||||>\n");
}

// The builder ends every list with a 0: any other byte where a list may end (a length
// byte at or below zero) is bad data, at the end of an account list, of a category's
// empty account list and of the categories.
TEST(PswImage, OnlyAZeroEndsAList) {
  struct Case {
    const char* what;
    int accountsEnd, emptyAccountsEnd, categoriesEnd;
    int result;
  };
  const Case cases[] = {
      {"zeros", 0x00, 0x00, 0x00, psw_image::kOk},
      {"accounts ended by 0x80", 0x80, 0x00, 0x00, psw_image::kBadData},
      {"empty account list ended by 0xC0", 0x00, 0xC0, 0x00, psw_image::kBadData},
      {"categories ended by 0xFF", 0x00, 0x00, 0xFF, psw_image::kBadData},
      {"categories ended by 0x80", 0x00, 0x00, 0x80, psw_image::kBadData},
  };
  for (const Case& c : cases) {
    ImageComposer composer;
    composer.Text(2).Account(1, 0, 0, 0, 0).Byte(c.accountsEnd).Byte(1).Fill(1);
    composer.Text(2).Byte(c.emptyAccountsEnd).Byte(32).Fill(32);
    auto image = composer.Finish();
    image[image.size() - 601] = static_cast<std::uint8_t>(c.categoriesEnd);
    NodeChain chain;
    EXPECT_EQ(Read(image, chain), c.result) << c.what;
    if (c.result == psw_image::kOk) {
      EXPECT_EQ(Describe(chain.get()), "C1<xx> A1<x||||>\nC2<xx>\n");
    }
  }
}

// The reader takes exactly what the builder guarantees (psw_image_guarantees.h): the
// filler at both ends 513 ... 1024 bytes, the index value 32 ... 127, skip counts
// 1 ... 32. Each bound is tried just inside and just outside.
TEST(PswImage, ReaderAcceptsExactlyTheBuildersGuarantees) {
  struct Case {
    const char* what;
    std::size_t leading;
    int v;
    int skip;
    std::size_t trailing;
    int result;
  };
  const Case cases[] = {
      {"shortest ends", 513, 40, 3, 513, psw_image::kOk},
      {"longest ends", 1024, 40, 3, 1024, psw_image::kOk},
      {"leading filler of 512", 512, 40, 3, 600, psw_image::kBadData},
      {"leading filler of 1025", 1025, 40, 3, 600, psw_image::kBadData},
      {"trailing filler of 512", 600, 40, 3, 512, psw_image::kBadData},
      {"trailing filler of 1025", 600, 40, 3, 1025, psw_image::kBadData},
      {"trailing filler of 2000", 600, 40, 3, 2000, psw_image::kBadData},
      {"index value 32", 600, 32, 3, 600, psw_image::kOk},
      {"index value 127", 600, 127, 3, 600, psw_image::kOk},
      {"index value 31", 600, 31, 3, 600, psw_image::kBadData},
      {"index value 2", 600, 2, 3, 600, psw_image::kBadData},
      {"skip count 1", 600, 40, 1, 600, psw_image::kOk},
      {"skip count 32", 600, 40, 32, 600, psw_image::kOk},
      {"skip count 33", 600, 40, 33, 600, psw_image::kBadData},
      {"skip count 127", 600, 40, 127, 600, psw_image::kBadData},
  };
  for (const Case& c : cases) {
    ImageComposer composer(c.leading, c.v);
    composer.Text(2).Account(1, 0, 0, 0, 0).EndOfAccounts(c.skip);
    NodeChain chain;
    EXPECT_EQ(Read(composer.Finish(c.trailing), chain), c.result) << c.what;
  }
}

TEST(PswImage, StructureChecksRefuseDamagedStarts) {
  struct Case {
    const char* what;
    std::size_t leading;
    int v;
    std::size_t trailing;
  };
  // v comes from the index byte; the start bytes at T - v must lie inside.
  const Case cases[] = {
      {"v of 1 puts the second start byte past the end", 600, 1, 600},
      {"v of 0", 600, 0, 600},
      {"negative v", 600, -5, 600},
      {"leading filler below 512", 511, 40, 600},
  };
  for (const Case& c : cases) {
    ImageComposer composer(c.leading, c.v < 2 ? 40 : c.v);
    composer.Text(2).EndOfAccounts();
    auto image = composer.Finish(c.trailing);
    image[ImageComposer::kIdx] = static_cast<std::uint8_t>(c.v);
    NodeChain chain;
    EXPECT_EQ(Read(image, chain), psw_image::kBadData) << c.what;
    EXPECT_EQ(chain, nullptr) << c.what;
  }

  // The leading length must lie before the end of the image.
  ImageComposer composer;
  auto image = composer.Finish(600);
  const std::size_t T = image.size();
  image[T - 40] = static_cast<std::uint8_t>(T >> 8);
  image[T - 39] = static_cast<std::uint8_t>(T & 0xFF);
  NodeChain chain;
  EXPECT_EQ(Read(image, chain), psw_image::kBadData);

  // Shorter than 1024 bytes.
  EXPECT_EQ(ReadExact(image.data(), 1023, chain), psw_image::kBadData);
  EXPECT_EQ(ReadExact(image.data(), 0, chain), psw_image::kBadData);
}

// The images the fuzzer starts from are images the builder wrote: they still read.
TEST(PswImage, FuzzCorpusImagesRead) {
  std::size_t images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUILLET_DATABASE_IMAGE_CORPUS)) {
    const std::string bytes = test::ReadFile(entry.path().string());
    NodeChain chain;
    EXPECT_EQ(ReadExact(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), chain), psw_image::kOk)
        << entry.path();
    ++images;
  }
  EXPECT_GT(images, 0u);
}

TEST(PswImage, NegativeLengthsAreBadData) {
  for (int field = 1; field <= 4; ++field) {
    ImageComposer composer;
    composer.Text(2).Text(1);  // category, account name
    for (int f = 1; f < field; ++f) composer.Text(0, f >= 3);
    if (field <= 2) {
      composer.Byte(0x90);
    } else {
      composer.Byte(0x80).Byte(0x00);
    }
    composer.Fill(2000);
    NodeChain chain;
    EXPECT_EQ(Read(composer.Finish(), chain), psw_image::kBadData) << field;
  }
}

TEST(PswImage, EveryPrefixStaysInsideTheImage) {
  ChainBuilder b;
  b.Category("Work").Account("mail", "me@example.org", "hunter2", "https://mail.example.org", "two\r\nlines");
  b.Category("Home").Account("bank", "", "1234", "", std::string(300, 'z'));
  const Built image = BuildImage(b.chain.get());
  for (std::size_t length = 0; length < image.length; ++length) {
    NodeChain chain;
    const int result = ReadExact(image.data(), length, chain);
    EXPECT_TRUE(result == psw_image::kOk || result == psw_image::kBadData) << length;
  }
}

// Images that end in the middle of a piece whose bytes the walker reads two at a
// time: the second byte would lie past the end.
TEST(PswImage, TwoBytePiecesCutByTheEndAreBadData) {
  struct Case {
    const char* what;
    int v;  // puts the start bytes into the gap filler (1000 ... 1017)
    bool urlLength;
  };
  for (const Case& c : {Case{"skip count", 40, false}, Case{"URL length", 110, true}}) {
    ImageComposer composer(1000, c.v);
    composer.Text(2);
    if (c.urlLength) {
      composer.Text(1).Text(0).Text(0).Byte(0x00);  // name, account, password, high URL length byte
    } else {
      composer.Byte(0);  // end of accounts
    }
    auto& image = composer.bytes();
    const std::size_t at = image.size() - static_cast<std::size_t>(c.v);
    ASSERT_TRUE(at >= 1000 && at + 1 <= 1017) << c.what;
    image[at] = static_cast<std::uint8_t>(1000 >> 8);
    image[at + 1] = static_cast<std::uint8_t>(1000 & 0xFF);
    NodeChain chain;
    EXPECT_EQ(Read(image, chain), psw_image::kBadData) << c.what;
    ASSERT_NE(chain, nullptr) << c.what;
    EXPECT_STREQ(chain->name, "xx") << c.what;
  }
}

}  // namespace
}  // namespace quillet
