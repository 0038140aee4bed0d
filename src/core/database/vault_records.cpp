/*
 * Encodes and decodes the plain body as varint-tagged, length-prefixed entries: one database entry
 * first, then each category followed by its accounts. Encoding computes each entry's length with
 * the same helpers that write its fields, so every length helper must change together with its
 * append. Decoding walks the bytes with a bounds-checked Cursor and attaches each account to the
 * latest category. It keeps unknown even tags byte for byte so they are written back, refuses
 * unknown odd ones, and empties both outputs on any failure. DecodeRecordsDiscarding also hands
 * consumed pages of the input to a caller's handler while decoding.
 */
#include "database/vault_records.h"

#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "database/vault_body_reading.h"

namespace quillet::vault {
namespace {

// A varint carries seven bits per byte, so 127 takes 1 byte, 128 takes 2 and 16384 takes 3.
std::size_t VarintLength(std::uint64_t v) noexcept {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Tag, length and payload together; for example, a 16-byte id under tag 2 takes 1 + 1 + 16 = 18
// bytes.
std::size_t FieldLength(std::uint64_t tag, std::size_t n) noexcept { return VarintLength(tag) + VarintLength(n) + n; }

// The low seven bits go first, with the high bit set on every byte but the last; 300 becomes 0xAC
// 0x02. Ten bytes hold the 64 bits, since 10 × 7 = 70.
void AppendVarint(psw_image::ImageBuffer& out, std::uint64_t v) {
  std::uint8_t bytes[10];
  std::size_t n = 0;
  do {
    const auto low = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    bytes[n++] = static_cast<std::uint8_t>(low | (v != 0 ? 0x80 : 0));
  } while (v != 0);
  out.Append(bytes, n);
}

void AppendField(psw_image::ImageBuffer& out, std::uint64_t tag, const void* p, std::size_t n) {
  AppendVarint(out, tag);
  AppendVarint(out, n);
  out.Append(p, n);
}

// The two's-complement bits go out as eight little-endian bytes, so negative times survive; TimeOf
// reverses this.
void AppendTime(psw_image::ImageBuffer& out, std::uint64_t tag, std::int64_t t) {
  std::uint8_t bytes[8];
  const auto u = static_cast<std::uint64_t>(t);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  AppendField(out, tag, bytes, sizeof bytes);
}

// The stamp's three fields, and their length.
constexpr std::size_t kStampLength = 2 + 16 + 2 * (2 + 8);
// Must match kStampLength: an id field of 1 + 1 + 16 bytes plus two time fields of 1 + 1 + 8 bytes
// each, 38 in all. This holds only while these tags stay below 128 and the id stays 16 bytes long.
void AppendStamp(psw_image::ImageBuffer& out, const RecordStamp& stamp) {
  AppendField(out, kIdField, stamp.id.data(), stamp.id.size());
  AppendTime(out, kCreatedField, stamp.created);
  AppendTime(out, kChangedField, stamp.changed);
}

// A text field, left out when empty.
std::size_t TextLength(std::uint64_t tag, std::string_view text) noexcept {
  // An empty text writes nothing and counts zero, so a decoded record lacking the field reads back
  // as empty.
  return text.empty() ? 0 : FieldLength(tag, text.size());
}
void AppendText(psw_image::ImageBuffer& out, std::uint64_t tag, std::string_view text) {
  if (!text.empty()) AppendField(out, tag, text.data(), text.size());
}

template <class Stamped>
void Stamp(Stamped& record, std::int64_t now) {
  // Records that already have an id keep their created and changed times untouched.
  if (record.stamp.HasId()) return;
  record.stamp.id = NewRecordId();
  record.stamp.created = record.stamp.changed = now;
}

// Reads varints and spans, never past the end.
class Cursor {
 public:
  Cursor(const std::uint8_t* p, std::size_t n) : p_(p), end_(p + n) {}
  bool AtEnd() const noexcept { return p_ == end_; }
  const std::uint8_t* Position() const noexcept { return p_; }

  // Reads at most ten bytes. Fails at the end of input, or when a tenth byte still has its
  // continuation bit set.
  bool Varint(std::uint64_t& v) noexcept {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const std::uint8_t b = *p_++;
      // At shift 63 only bit 0 still fits in 64 bits, so any of bits 1–6 set means overflow.
      if (shift == 63 && (b & 0x7E) != 0) return false;  // more than 64 bits
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }

  // A tag and the span of its value.
  bool Item(std::uint64_t& tag, std::string_view& value) noexcept {
    std::uint64_t n = 0;
    if (!Varint(tag) || !Varint(n)) return false;
    // Compares the length with the bytes left before advancing. A length running past the end,
    // even one larger than size_t, fails without forming an out-of-range pointer.
    if (n > static_cast<std::uint64_t>(end_ - p_)) return false;
    value = {reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n)};
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Odd tags must be understood; an odd tag the reader does not know makes it refuse the input.
bool IsOdd(std::uint64_t tag) noexcept { return (tag & 1) != 0; }

// Expects exactly eight bytes, which ReadFields checks before calling.
std::int64_t TimeOf(std::string_view v) noexcept {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(v[static_cast<std::size_t>(i)]);
  return static_cast<std::int64_t>(u);
}

// An extra field's encoding, nested in the account's field.
std::size_t ExtraPayloadLength(const ExtraField& field) noexcept {
  return TextLength(kExtraNameField, field.name) + TextLength(kExtraValueField, field.value) +
         (field.isProtected ? FieldLength(kExtraProtectedField, 1) : 0);
}
std::size_t ExtrasLength(const AccountTexts& a) noexcept {
  std::size_t n = TextLength(kOneTimeCodeField, a.oneTimeCode);
  for (const ExtraField& f : a.fields) n += FieldLength(kExtraField, ExtraPayloadLength(f));
  return n;
}
// Writes the extras first and then the one-time code; ReadFields accepts them in any order.
void AppendExtras(psw_image::ImageBuffer& out, const AccountTexts& a) {
  for (const ExtraField& f : a.fields) {
    AppendVarint(out, kExtraField);
    AppendVarint(out, ExtraPayloadLength(f));
    AppendText(out, kExtraNameField, f.name);
    AppendText(out, kExtraValueField, f.value);
    if (f.isProtected) {
      static constexpr std::uint8_t kOne = 1;
      AppendField(out, kExtraProtectedField, &kOne, 1);
    }
  }
  AppendText(out, kOneTimeCodeField, a.oneTimeCode);
}

// The fields of one entry: the stamp, up to five texts, an account's extra fields
// and one-time code, and what is kept.
struct Fields {
  // The has-flags catch a repeated field. Slot i of texts holds tag 8 + 2i: name at 8, account at
  // 10, and so on up to remark at 16.
  RecordStamp stamp;
  bool hasId = false, hasCreated = false, hasChanged = false;
  std::string_view texts[5];
  bool hasText[5] = {};
  std::vector<std::string_view> extras;  // the nested payloads, in order
  std::string_view oneTimeCode;
  bool hasOneTimeCode = false;

  // The database entry passes false because it has no changed time. The id read must also satisfy
  // stamp.HasId().
  bool HasStamp(bool changedToo) const noexcept {
    return hasId && stamp.HasId() && hasCreated && (hasChanged || !changedToo);
  }
};

// Reads the fields of an entry, `textTags` of them known texts (names first), with
// the extra fields and one-time code where `accountFields`, and keeps the unknown even
// ones in `kept`; false when they break the encoding.
bool ReadFields(std::string_view payload, std::size_t textTags, Fields& f, SecureString& kept,
                bool accountFields = false) {
  // Stamp, extra and code tags are tried first. Known texts are the even tags from 8 below 8 + 2 ×
  // textTags, so 1 allows only 8 and 5 allows 8 to 16. Any other even tag is kept, and any other
  // odd tag fails.
  Cursor c(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  while (!c.AtEnd()) {
    // Remembered so that a kept field is copied whole, with its tag and length bytes exactly as
    // read.
    const std::uint8_t* start = c.Position();
    std::uint64_t tag = 0;
    std::string_view v;
    if (!c.Item(tag, v)) return false;
    switch (tag) {
      case kIdField:
        if (f.hasId || v.size() != f.stamp.id.size()) return false;
        std::memcpy(f.stamp.id.data(), v.data(), v.size());
        f.hasId = true;
        continue;
      case kCreatedField:
      case kChangedField: {
        bool& has = tag == kCreatedField ? f.hasCreated : f.hasChanged;
        if (has || v.size() != 8) return false;
        (tag == kCreatedField ? f.stamp.created : f.stamp.changed) = TimeOf(v);
        has = true;
        continue;
      }
      case kExtraField:
        // Outside an account this breaks out to the checks below. There tag 18 lies past the text
        // range and is even, so it is kept unread.
        if (!accountFields) break;
        f.extras.push_back(v);
        continue;
      case kOneTimeCodeField:
        if (!accountFields) break;
        if (f.hasOneTimeCode) return false;
        f.oneTimeCode = v;
        f.hasOneTimeCode = true;
        continue;
      default:
        break;
    }
    // For the database entry textTags is 0, so the range is empty.
    if (tag >= kNameField && tag < kNameField + 2 * textTags && !IsOdd(tag)) {
      const auto i = static_cast<std::size_t>((tag - kNameField) / 2);
      if (f.hasText[i]) return false;
      f.texts[i] = v;
      f.hasText[i] = true;
      continue;
    }
    if (IsOdd(tag)) return false;
    kept.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.Position() - start));
  }
  return true;
}

// Reads an extra field's nested fields into `field` (texts from its allocator). Unknown
// even fields inside it are skipped: what a later version must keep through an older
// one goes into fields of the account instead.
bool ReadExtraField(std::string_view payload, ExtraField& field) {
  // Unlike ReadFields, this drops unknown even nested fields instead of keeping them. Only the
  // name is required, and a flag byte other than 0 or 1 fails.
  Cursor c(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  bool hasName = false, hasValue = false, hasFlag = false;
  while (!c.AtEnd()) {
    std::uint64_t tag = 0;
    std::string_view v;
    if (!c.Item(tag, v)) return false;
    switch (tag) {
      case kExtraNameField:
        if (hasName) return false;
        field.name.assign(v);
        hasName = true;
        break;
      case kExtraValueField:
        if (hasValue) return false;
        field.value.assign(v);
        hasValue = true;
        break;
      case kExtraProtectedField:
        if (hasFlag || v.size() != 1 || static_cast<std::uint8_t>(v[0]) > 1) return false;
        field.isProtected = v[0] == 1;
        hasFlag = true;
        break;
      default:
        if (IsOdd(tag)) return false;
        break;
    }
  }
  return hasName;
}

// Puts the extra fields and one-time code read into `account`; false when they break
// the encoding or the second format's limits.
bool ReadExtras(const Fields& f, AccountRecord& account) {
  // Returns early with nothing to add, leaving the account's fields and code as they were.
  if (f.extras.empty() && f.oneTimeCode.empty()) return true;
  // The count limit is checked before reserving, so a file cannot force a large reservation.
  if (f.extras.size() > kFormat2Limits.fieldCount) return false;
  // The extra fields' texts use the same allocator as the account's name.
  const WipingAllocator<char> texts = account.name.get_allocator();
  account.fields.reserve(f.extras.size());
  for (const std::string_view payload : f.extras) {
    // The field is added before it is read, so a failure leaves a partial field; Decode's failure
    // path empties all lists.
    ExtraField& field = account.fields.emplace_back(ExtraField{SecureString(texts), SecureString(texts)});
    if (!ReadExtraField(payload, field)) return false;
  }
  account.oneTimeCode.assign(f.oneTimeCode);
  // A truthy result from CheckAccountTexts refuses the whole account.
  return !CheckAccountTexts(account, kFormat2Limits);
}

// Texts the entry lacks are empty views and are checked as such; a truthy CheckRecordText result
// means a text breaks the limits.
bool TextsFit(const Fields& f, const RecordField* fields, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (CheckRecordText(fields[i], f.texts[i], kFormat2Limits)) return false;
  }
  return true;
}

}  // namespace

std::int64_t NowMilliseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RecordId NewRecordId() {
  // sodium_init runs once; if it fails, the failure surfaces as std::bad_alloc.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::bad_alloc();
  RecordId id{};
  // Draws again until HasId accepts the id.
  do {
    randombytes_buf(id.data(), id.size());
  } while (!RecordStamp{id}.HasId());
  return id;
}

// The database gets only an id and a creation time, because its entry has no changed time.
void StampMissing(DatabaseInfo& info, CategoryList& categories, std::int64_t now) {
  if (!RecordStamp{info.id}.HasId()) {
    info.id = NewRecordId();
    info.created = now;
  }
  for (CategoryRecord& c : categories) {
    Stamp(c, now);
    for (AccountRecord& a : c.accounts) Stamp(a, now);
  }
}

int EncodeRecords(const DatabaseInfo& info, const CategoryList& categories, psw_image::ImageBuffer& out) {
  try {
    // Only a capacity hint: payload sizes plus per-entry slack. The exact lengths are computed per
    // entry below.
    std::size_t estimate = 64 + info.kept.size() + info.keptFields.size();
    for (const CategoryRecord& c : categories) {
      estimate += 16 + kStampLength + c.name.size() + c.kept.size() + 8;
      for (const AccountRecord& a : c.accounts) {
        estimate += 32 + kStampLength + a.name.size() + a.account.size() + a.password.size() + a.url.size() +
                    a.remark.size() + a.kept.size() + ExtrasLength(a);
      }
    }
    psw_image::ImageBuffer body(estimate);

    // keptFields were read as whole fields inside the database entry, so they count in its length.
    // info.kept holds whole top-level entries, appended after it.
    const std::size_t databaseLength =
        FieldLength(kIdField, 16) + FieldLength(kCreatedField, 8) + info.keptFields.size();
    AppendVarint(body, kDatabaseEntry);
    AppendVarint(body, databaseLength);
    AppendField(body, kIdField, info.id.data(), info.id.size());
    AppendTime(body, kCreatedField, info.created);
    body.Append(info.keptFields.data(), info.keptFields.size());
    body.Append(info.kept.data(), info.kept.size());

    for (const CategoryRecord& c : categories) {
      AppendVarint(body, kCategoryEntry);
      // Traced: a category named "Mail" with nothing kept gives 38 + (1 + 1 + 4) + 0 = 44.
      AppendVarint(body, kStampLength + TextLength(kNameField, c.name) + c.kept.size());
      AppendStamp(body, c.stamp);
      AppendText(body, kNameField, c.name);
      body.Append(c.kept.data(), c.kept.size());
      for (const AccountRecord& a : c.accounts) {
        AppendVarint(body, kAccountEntry);
        // The same helpers as the appends below; any text or extra added to one side must be added
        // to the other.
        AppendVarint(body, kStampLength + TextLength(kNameField, a.name) + TextLength(kAccountField, a.account) +
                               TextLength(kPasswordField, a.password) + TextLength(kUrlField, a.url) +
                               TextLength(kRemarkField, a.remark) + ExtrasLength(a) + a.kept.size());
        AppendStamp(body, a.stamp);
        AppendText(body, kNameField, a.name);
        AppendText(body, kAccountField, a.account);
        AppendText(body, kPasswordField, a.password);
        AppendText(body, kUrlField, a.url);
        AppendText(body, kRemarkField, a.remark);
        AppendExtras(body, a);
        body.Append(a.kept.data(), a.kept.size());
      }
    }
    // `out` is replaced only once the whole body is built.
    out = std::move(body);
    return kOk;
  } catch (const std::bad_alloc&) {
  }
  // On running out of memory, `out` is left empty rather than half-written.
  out = psw_image::ImageBuffer();
  return kNoMemory;
}

namespace {

// Hands back the pages of the body before `position`, a megabyte or more at a time.
class HandBack {
 public:
  HandBack(std::uint8_t* block, const psw_image::ReadBytesHandler* handler) : block_(block), handler_(handler) {}
  void Before(const std::uint8_t* position) {
    static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kStep = std::size_t{1} << 20;
    if (handler_ == nullptr) return;
    // `done_` is the byte offset already handed back. `end` is the page boundary at or below
    // `position`: with 4096-byte pages and `position` 1,050,000 bytes in, `end` is 1,048,576.
    const std::size_t end = static_cast<std::size_t>(position - block_) / kPage * kPage;
    // Waits until at least a megabyte of whole pages has accumulated since the last hand-back.
    if (end < done_ + kStep) return;
    (*handler_)(block_ + done_, end - done_);
    done_ = end;
  }

 private:
  std::uint8_t* block_;
  const psw_image::ReadBytesHandler* handler_;
  std::size_t done_ = 0;
};

int Decode(const std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
           const TextAllocator& texts, HandBack handBack);

}  // namespace

int DecodeRecords(const std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
                  const TextAllocator& texts) {
  // A null handler makes Before do nothing, so plain decoding hands nothing back.
  return Decode(data, size, info, categories, texts, HandBack(nullptr, nullptr));
}

int DecodeRecordsDiscarding(std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
                            const TextAllocator& texts, const psw_image::ReadBytesHandler& handBack) {
  return Decode(data, size, info, categories, texts, HandBack(data, &handBack));
}

namespace {

int Decode(const std::uint8_t* data, std::size_t size, DatabaseInfo& info, CategoryList& categories,
           const TextAllocator& texts, HandBack handBack) {
  categories.clear();
  info = DatabaseInfo();
  static constexpr RecordField kCategoryFields[] = {RecordField::kCategoryName};
  static constexpr RecordField kAccountFields[] = {RecordField::kName, RecordField::kAccount, RecordField::kPassword,
                                                   RecordField::kUrl, RecordField::kRemark};
  const auto bad = [&] {
    categories.clear();
    info = DatabaseInfo();
    return kBadData;
  };
  try {
    Cursor c(data, size);
    bool first = true;
    while (!c.AtEnd()) {
      const std::uint8_t* start = c.Position();
      // Called with the start of each entry, once the fields of earlier entries have been copied
      // out of the input.
      handBack.Before(start);
      std::uint64_t tag = 0;
      std::string_view payload;
      if (!c.Item(tag, payload)) return bad();
      // The first entry must be the database entry and no later one may be. A second database
      // entry fails because `first` is then false.
      if (first != (tag == kDatabaseEntry)) return bad();
      first = false;
      Fields f;
      switch (tag) {
        case kDatabaseEntry: {
          // The database entry has no texts (textTags is 0) and needs an id and a creation time.
          if (!ReadFields(payload, 0, f, info.keptFields) || !f.HasStamp(false)) return bad();
          info.id = f.stamp.id;
          info.created = f.stamp.created;
          break;
        }
        case kCategoryEntry: {
          // The category is added before it is validated; bad() empties everything on failure.
          CategoryRecord& category = categories.emplace_back(texts);
          if (!ReadFields(payload, 1, f, category.kept) || !f.HasStamp(true) || !f.hasText[0] ||
              !TextsFit(f, kCategoryFields, 1))
            return bad();
          // Sequence numbers start at 1, so the first category gets 1.
          category.sequence = static_cast<std::int32_t>(categories.size());
          category.stamp = f.stamp;
          category.name.assign(f.texts[0]);
          break;
        }
        case kAccountEntry: {
          // An account belongs to the nearest category before it.
          if (categories.empty()) return bad();
          AccountList& accounts = categories.back().accounts;
          AccountRecord& account = accounts.emplace_back(texts);
          if (!ReadFields(payload, 5, f, account.kept, true) || !f.HasStamp(true) || !f.hasText[0] ||
              !TextsFit(f, kAccountFields, 5))
            return bad();
          account.sequence = static_cast<std::int32_t>(accounts.size());
          account.stamp = f.stamp;
          SecureString* fields[] = {&account.name, &account.account, &account.password, &account.url, &account.remark};
          // Texts the entry lacked are assigned as empty.
          for (std::size_t i = 0; i < 5; ++i) fields[i]->assign(f.texts[i]);
          if (!ReadExtras(f, account)) return bad();
          break;
        }
        default:
          if (IsOdd(tag)) return bad();
          // A whole unknown even entry, tag and length included, goes into info.kept.
          // EncodeRecords writes it back right after the database entry.
          info.kept.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.Position() - start));
          break;
      }
    }
    // Input with no entries at all lacks the database entry and is refused.
    if (first) return bad();
    return kOk;
  } catch (const std::bad_alloc&) {
    // Running out of memory partway also empties both outputs, so a caller never sees a partial
    // read.
    categories.clear();
    info = DatabaseInfo();
    return kNoMemory;
  }
}

}  // namespace

}  // namespace quillet::vault
