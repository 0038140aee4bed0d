#include "database/vault_records.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "database/vault_body_reading.h"

namespace quillet::vault {
namespace {

std::size_t VarintLength(std::uint64_t v) noexcept {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

std::size_t FieldLength(std::uint64_t tag, std::size_t n) noexcept { return VarintLength(tag) + VarintLength(n) + n; }

// Writes into a wiped string, as into an image buffer.
struct StringOut {
  SecureString& s;
  void Append(const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); }
};

template <class Out>
void AppendVarint(Out& out, std::uint64_t v) {
  std::uint8_t bytes[10];
  std::size_t n = 0;
  do {
    const auto low = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    bytes[n++] = static_cast<std::uint8_t>(low | (v != 0 ? 0x80 : 0));
  } while (v != 0);
  out.Append(bytes, n);
}

template <class Out>
void AppendField(Out& out, std::uint64_t tag, const void* p, std::size_t n) {
  AppendVarint(out, tag);
  AppendVarint(out, n);
  out.Append(p, n);
}

template <class Out>
void AppendTime(Out& out, std::uint64_t tag, std::int64_t t) {
  std::uint8_t bytes[8];
  const auto u = static_cast<std::uint64_t>(t);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  AppendField(out, tag, bytes, sizeof bytes);
}

// The stamp's three fields, and their length.
constexpr std::size_t kStampLength = 2 + 16 + 2 * (2 + 8);
template <class Out>
void AppendStamp(Out& out, const RecordStamp& stamp) {
  AppendField(out, kIdField, stamp.id.data(), stamp.id.size());
  AppendTime(out, kCreatedField, stamp.created);
  AppendTime(out, kChangedField, stamp.changed);
}

// A text field, left out when empty.
std::size_t TextLength(std::uint64_t tag, std::string_view text) noexcept {
  return text.empty() ? 0 : FieldLength(tag, text.size());
}
template <class Out>
void AppendText(Out& out, std::uint64_t tag, std::string_view text) {
  if (!text.empty()) AppendField(out, tag, text.data(), text.size());
}

// The browsers' trust in the database entry: each item a field whose value is fields.
std::size_t ConnectionLength(const BrowserConnectionItem& c) noexcept {
  return FieldLength(kConnectionNameField, c.name.size()) + FieldLength(kConnectionKeyField, c.key.size()) +
         (c.created != 0 ? FieldLength(kConnectionCreatedField, 8) : 0) + c.kept.size();
}
std::size_t SiteLength(const SiteAnswerItem& s) noexcept {
  return FieldLength(kSiteField, s.site.size()) + FieldLength(kSiteAccessField, 1) + s.kept.size();
}
std::size_t TrustLength(const BrowserTrust& trust) noexcept {
  std::size_t n = 0;
  for (const BrowserConnectionItem& c : trust.connections)
    n += FieldLength(kBrowserConnectionField, ConnectionLength(c));
  for (const SiteAnswerItem& s : trust.sites) n += FieldLength(kSiteAnswerField, SiteLength(s));
  return n;
}
void AppendTrust(psw_image::ImageBuffer& out, const BrowserTrust& trust) {
  for (const BrowserConnectionItem& c : trust.connections) {
    AppendVarint(out, kBrowserConnectionField);
    AppendVarint(out, ConnectionLength(c));
    AppendField(out, kConnectionNameField, c.name.data(), c.name.size());
    AppendField(out, kConnectionKeyField, c.key.data(), c.key.size());
    if (c.created != 0) AppendTime(out, kConnectionCreatedField, c.created);
    out.Append(c.kept.data(), c.kept.size());
  }
  for (const SiteAnswerItem& s : trust.sites) {
    AppendVarint(out, kSiteAnswerField);
    AppendVarint(out, SiteLength(s));
    AppendField(out, kSiteField, s.site.data(), s.site.size());
    const std::uint8_t answer = s.allow ? 1 : 2;
    AppendField(out, kSiteAccessField, &answer, 1);
    out.Append(s.kept.data(), s.kept.size());
  }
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
template <class Out>
void AppendExtras(Out& out, const AccountTexts& a) {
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

// An account's fields after its stamp, `kept` for its kept ones, and their length.
std::size_t AccountFieldsLength(const AccountRecord& a, std::string_view kept) noexcept {
  return TextLength(kNameField, a.name) + TextLength(kAccountField, a.account) +
         TextLength(kPasswordField, a.password) + TextLength(kUrlField, a.url) + TextLength(kRemarkField, a.remark) +
         ExtrasLength(a) + kept.size();
}
template <class Out>
void AppendAccountFields(Out& out, const AccountRecord& a, std::string_view kept) {
  AppendText(out, kNameField, a.name);
  AppendText(out, kAccountField, a.account);
  AppendText(out, kPasswordField, a.password);
  AppendText(out, kUrlField, a.url);
  AppendText(out, kRemarkField, a.remark);
  AppendExtras(out, a);
  out.Append(kept.data(), kept.size());
}

template <class Stamped>
void Stamp(Stamped& record, std::int64_t now) {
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

  bool Varint(std::uint64_t& v) noexcept {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) return false;
      const std::uint8_t b = *p_++;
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
    if (n > static_cast<std::uint64_t>(end_ - p_)) return false;
    value = {reinterpret_cast<const char*>(p_), static_cast<std::size_t>(n)};
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

bool IsOdd(std::uint64_t tag) noexcept { return (tag & 1) != 0; }

std::int64_t TimeOf(std::string_view v) noexcept {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(v[static_cast<std::size_t>(i)]);
  return static_cast<std::int64_t>(u);
}

// The fields of one entry: the stamp, up to five texts, an account's extra fields
// and one-time code, and what is kept.
struct Fields {
  RecordStamp stamp;
  bool hasId = false, hasCreated = false, hasChanged = false;
  std::string_view texts[5];
  bool hasText[5] = {};
  std::vector<std::string_view> extras;  // the nested payloads, in order
  std::string_view oneTimeCode;
  bool hasOneTimeCode = false;

  bool HasStamp(bool changedToo) const noexcept {
    return hasId && stamp.HasId() && hasCreated && (hasChanged || !changedToo);
  }
};

// Reads the fields of an entry, `textTags` of them known texts (names first), with
// the extra fields and one-time code where `accountFields`, and keeps the unknown even
// ones in `kept`; false when they break the encoding.
bool ReadFields(std::string_view payload, std::size_t textTags, Fields& f, SecureString& kept,
                bool accountFields = false) {
  Cursor c(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
  while (!c.AtEnd()) {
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

// A text of a trust item: 1 ... `limit` bytes without a zero byte.
bool TrustTextFits(std::string_view v, std::size_t limit) noexcept {
  return !v.empty() && v.size() <= limit && v.find('\0') == std::string_view::npos;
}

// What a reader of nested fields does with one: takes it, refuses the whole value,
// or leaves it to be kept (an odd tag left is refused).
enum class Take { kTaken, kRefused, kLeft };

// Walks the fields of `value`, handing each to `take`; the fields left are appended
// to `kept` as they were. False when they break the encoding.
template <class Taker, class Kept>
bool ReadNested(std::string_view value, Taker take, Kept& kept) {
  Cursor c(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
  while (!c.AtEnd()) {
    const std::uint8_t* start = c.Position();
    std::uint64_t tag = 0;
    std::string_view v;
    if (!c.Item(tag, v)) return false;
    const Take taken = take(tag, v);
    if (taken == Take::kRefused || (taken == Take::kLeft && IsOdd(tag))) return false;
    if (taken == Take::kLeft)
      kept.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.Position() - start));
  }
  return true;
}

// Each field once, well formed.
Take Once(bool& seen, bool fits) {
  if (seen || !fits) return Take::kRefused;
  seen = true;
  return Take::kTaken;
}

// The fields of one browser connection or site answer; false when they break the
// encoding or miss a field.
bool ReadConnection(std::string_view value, BrowserConnectionItem& item) {
  bool hasName = false, hasKey = false, hasCreated = false;
  const auto take = [&](std::uint64_t tag, std::string_view v) {
    switch (tag) {
      case kConnectionNameField:
        if (Once(hasName, TrustTextFits(v, kMaxConnectionNameBytes)) == Take::kRefused) return Take::kRefused;
        item.name.assign(v);
        return Take::kTaken;
      case kConnectionKeyField:
        if (Once(hasKey, v.size() == item.key.size()) == Take::kRefused) return Take::kRefused;
        std::memcpy(item.key.data(), v.data(), v.size());
        return Take::kTaken;
      case kConnectionCreatedField:
        if (Once(hasCreated, v.size() == 8) == Take::kRefused) return Take::kRefused;
        item.created = TimeOf(v);
        return Take::kTaken;
      default:
        return Take::kLeft;
    }
  };
  return ReadNested(value, take, item.kept) && hasName && hasKey;
}

bool ReadSiteAnswer(std::string_view value, SiteAnswerItem& item) {
  bool hasSite = false, hasAnswer = false;
  const auto take = [&](std::uint64_t tag, std::string_view v) {
    switch (tag) {
      case kSiteField:
        if (Once(hasSite, TrustTextFits(v, kMaxSiteBytes)) == Take::kRefused) return Take::kRefused;
        item.site.assign(v);
        return Take::kTaken;
      case kSiteAccessField:
        if (Once(hasAnswer, v.size() == 1 && (v[0] == 1 || v[0] == 2)) == Take::kRefused) return Take::kRefused;
        item.allow = v[0] == 1;
        return Take::kTaken;
      default:
        return Take::kLeft;
    }
  };
  return ReadNested(value, take, item.kept) && hasSite && hasAnswer;
}

// Takes the browsers' trust out of the database entry's other fields (as ReadFields
// left them) into `info`; the rest stays kept.
bool ReadDatabaseFields(const SecureString& fields, DatabaseInfo& info) {
  const auto take = [&](std::uint64_t tag, std::string_view v) {
    if (tag == kBrowserConnectionField)
      return ReadConnection(v, info.trust.connections.emplace_back()) ? Take::kTaken : Take::kRefused;
    if (tag == kSiteAnswerField)
      return ReadSiteAnswer(v, info.trust.sites.emplace_back()) ? Take::kTaken : Take::kRefused;
    return Take::kLeft;
  };
  return ReadNested(std::string_view(fields.data(), fields.size()), take, info.keptFields);
}

// Reads an extra field's nested fields into `field` (texts from its allocator). Unknown
// even fields inside it are skipped: what a later version must keep through an older
// one goes into fields of the account instead.
bool ReadExtraField(std::string_view payload, ExtraField& field) {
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
bool ReadExtras(const Fields& f, AccountTexts& account) {
  if (f.extras.empty() && f.oneTimeCode.empty()) return true;
  if (f.extras.size() > kFormat2Limits.fieldCount) return false;
  const WipingAllocator<char> texts = account.name.get_allocator();
  account.fields.reserve(f.extras.size());
  for (const std::string_view payload : f.extras) {
    ExtraField& field = account.fields.emplace_back(ExtraField{SecureString(texts), SecureString(texts)});
    if (!ReadExtraField(payload, field)) return false;
  }
  account.oneTimeCode.assign(f.oneTimeCode);
  return !CheckAccountTexts(account, kFormat2Limits);
}

bool TextsFit(const Fields& f, const RecordField* fields, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (CheckRecordText(fields[i], f.texts[i], kFormat2Limits)) return false;
  }
  return true;
}

}  // namespace

std::vector<OlderVersion> SplitOlder(std::string_view kept, std::uint64_t olderTag, SecureString* others) {
  std::vector<OlderVersion> versions;
  Cursor c(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size());
  while (!c.AtEnd()) {
    const std::uint8_t* start = c.Position();
    std::uint64_t tag = 0;
    std::string_view value;
    if (!c.Item(tag, value)) {  // not of this encoding: the rest stays as it is
      if (others != nullptr)
        others->append(reinterpret_cast<const char*>(start),
                       kept.data() + kept.size() - reinterpret_cast<const char*>(start));
      break;
    }
    const std::string_view field(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.Position() - start));
    if (tag == olderTag) {
      Fields f;
      SecureString nestedKept;
      if (ReadFields(value, olderTag == kOlderAccountField ? 5 : 1, f, nestedKept) && f.hasChanged) {
        versions.push_back({f.stamp.changed, f.hasText[0], field});
        continue;
      }
    }
    if (others != nullptr) others->append(field);
  }
  return versions;
}

SecureString OlderField(std::uint64_t olderTag, const RecordStamp& stamp, std::string_view content, bool textsToo) {
  SecureString value;
  StringOut out{value};
  if (textsToo) {
    AppendStamp(out, stamp);
    out.Append(content.data(), content.size());
  } else {
    AppendTime(out, kChangedField, stamp.changed);
  }
  SecureString field;
  StringOut fieldOut{field};
  AppendField(fieldOut, olderTag, value.data(), value.size());
  return field;
}

SecureString JoinOlder(std::string_view others, std::vector<OlderVersion> versions, std::size_t bound) {
  std::sort(versions.begin(), versions.end(), [](const OlderVersion& a, const OlderVersion& b) {
    if (a.changed != b.changed) return a.changed < b.changed;
    if (a.hasTexts != b.hasTexts) return a.hasTexts;
    return a.field < b.field;
  });
  std::vector<OlderVersion> kept;
  for (const OlderVersion& v : versions) {
    // A mark of a time that a full version (or the same mark) already stands for adds nothing.
    if (!kept.empty() && kept.back().changed == v.changed && (!v.hasTexts || kept.back().field == v.field)) continue;
    kept.push_back(v);
  }
  SecureString out(others);
  const std::size_t first = kept.size() > bound ? kept.size() - bound : 0;
  for (std::size_t i = first; i < kept.size(); ++i) out.append(kept[i].field);
  return out;
}

bool ReadOlderAccount(const OlderVersion& version, AccountTexts& texts) {
  if (!version.hasTexts) return false;
  Cursor c(reinterpret_cast<const std::uint8_t*>(version.field.data()), version.field.size());
  std::uint64_t tag = 0;
  std::string_view value;
  Fields f;
  SecureString nestedKept;
  if (!c.Item(tag, value) || !ReadFields(value, 5, f, nestedKept, true) || !f.hasText[0]) return false;
  SecureString* fields[] = {&texts.name, &texts.account, &texts.password, &texts.url, &texts.remark};
  for (std::size_t i = 0; i < 5; ++i) fields[i]->assign(f.texts[i]);
  texts.fields.clear();
  return ReadExtras(f, texts);
}

void NoteChangeFrom(SecureString& kept, std::uint64_t olderTag, const RecordStamp& before) {
  SecureString others;
  std::vector<OlderVersion> versions = SplitOlder(kept, olderTag, &others);
  const SecureString mark = OlderField(olderTag, before, {}, false);
  versions.push_back({before.changed, false, mark});
  kept = JoinOlder(others, std::move(versions), kOlderVersionsKept);
}

void DropOldMarks(DatabaseInfo& info, std::int64_t now) {
  std::erase_if(info.deletions, [now](const DeletionMark& m) { return m.deletedAt < now - kDeletionMarkAgeMs; });
}

void MarkDeleted(DatabaseInfo& info, const RecordStamp& deleted, std::string_view kept, std::uint64_t olderTag,
                 std::int64_t now) {
  if (!deleted.HasId()) return;
  DropOldMarks(info, now);
  DeletionMark mark{deleted.id, now, deleted.changed, {}, {}};
  for (const OlderVersion& v : SplitOlder(kept, olderTag, nullptr)) mark.earlier.push_back(v.changed);
  info.deletions.push_back(std::move(mark));
}

SecureString AccountContent(const AccountRecord& account) {
  SecureString others;
  SplitOlder(account.kept, kOlderAccountField, &others);
  SecureString out;
  StringOut sink{out};
  AppendAccountFields(sink, account, others);
  return out;
}

SecureString CategoryContent(const CategoryRecord& category) {
  SecureString others;
  SplitOlder(category.kept, kOlderCategoryField, &others);
  SecureString out;
  StringOut sink{out};
  AppendText(sink, kNameField, category.name);
  sink.Append(others.data(), others.size());
  return out;
}

std::int64_t NowMilliseconds() noexcept {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RecordId NewRecordId() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::bad_alloc();
  RecordId id{};
  do {
    randombytes_buf(id.data(), id.size());
  } while (!RecordStamp{id}.HasId());
  return id;
}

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
    const std::size_t trustLength = TrustLength(info.trust);
    std::size_t estimate = 64 + trustLength + info.kept.size() + info.keptFields.size();
    for (const DeletionMark& mark : info.deletions) estimate += 64 + 8 * mark.earlier.size() + mark.kept.size();
    for (const CategoryRecord& c : categories) {
      estimate += 16 + kStampLength + c.name.size() + c.kept.size() + 8;
      for (const AccountRecord& a : c.accounts) {
        estimate += 32 + kStampLength + a.name.size() + a.account.size() + a.password.size() + a.url.size() +
                    a.remark.size() + a.kept.size() + ExtrasLength(a);
      }
    }
    psw_image::ImageBuffer body(estimate);

    const std::size_t databaseLength =
        FieldLength(kIdField, 16) + FieldLength(kCreatedField, 8) + trustLength + info.keptFields.size();
    AppendVarint(body, kDatabaseEntry);
    AppendVarint(body, databaseLength);
    AppendField(body, kIdField, info.id.data(), info.id.size());
    AppendTime(body, kCreatedField, info.created);
    AppendTrust(body, info.trust);
    body.Append(info.keptFields.data(), info.keptFields.size());
    for (const DeletionMark& mark : info.deletions) {
      AppendVarint(body, kDeletionEntry);
      const std::size_t earlier = 8 * mark.earlier.size();
      AppendVarint(body, FieldLength(kDeletedIdField, 16) + 2 * FieldLength(kDeletedAtField, 8) +
                             (earlier != 0 ? FieldLength(kDeletedEarlierField, earlier) : 0) + mark.kept.size());
      AppendField(body, kDeletedIdField, mark.id.data(), mark.id.size());
      AppendTime(body, kDeletedAtField, mark.deletedAt);
      AppendTime(body, kDeletedVersionField, mark.versionChanged);
      if (earlier != 0) {
        AppendVarint(body, kDeletedEarlierField);
        AppendVarint(body, earlier);
        for (const std::int64_t t : mark.earlier) {
          std::uint8_t bytes[8];
          for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(t) >> (8 * i));
          body.Append(bytes, sizeof bytes);
        }
      }
      body.Append(mark.kept.data(), mark.kept.size());
    }
    body.Append(info.kept.data(), info.kept.size());

    for (const CategoryRecord& c : categories) {
      AppendVarint(body, kCategoryEntry);
      AppendVarint(body, kStampLength + TextLength(kNameField, c.name) + c.kept.size());
      AppendStamp(body, c.stamp);
      AppendText(body, kNameField, c.name);
      body.Append(c.kept.data(), c.kept.size());
      for (const AccountRecord& a : c.accounts) {
        AppendVarint(body, kAccountEntry);
        AppendVarint(body, kStampLength + AccountFieldsLength(a, a.kept));
        AppendStamp(body, a.stamp);
        AppendAccountFields(body, a, a.kept);
      }
    }
    out = std::move(body);
    return kOk;
  } catch (const std::bad_alloc&) {
  }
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
    const std::size_t end = static_cast<std::size_t>(position - block_) / kPage * kPage;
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
      handBack.Before(start);
      std::uint64_t tag = 0;
      std::string_view payload;
      if (!c.Item(tag, payload)) return bad();
      if (first != (tag == kDatabaseEntry)) return bad();
      first = false;
      Fields f;
      switch (tag) {
        case kDatabaseEntry: {
          SecureString fields;
          if (!ReadFields(payload, 0, f, fields) || !f.HasStamp(false) || !ReadDatabaseFields(fields, info))
            return bad();
          info.id = f.stamp.id;
          info.created = f.stamp.created;
          break;
        }
        case kCategoryEntry: {
          CategoryRecord& category = categories.emplace_back(texts);
          if (!ReadFields(payload, 1, f, category.kept) || !f.HasStamp(true) || !f.hasText[0] ||
              !TextsFit(f, kCategoryFields, 1))
            return bad();
          category.sequence = static_cast<std::int32_t>(categories.size());
          category.stamp = f.stamp;
          category.name.assign(f.texts[0]);
          break;
        }
        case kAccountEntry: {
          if (categories.empty()) return bad();
          AccountList& accounts = categories.back().accounts;
          AccountRecord& account = accounts.emplace_back(texts);
          if (!ReadFields(payload, 5, f, account.kept, true) || !f.HasStamp(true) || !f.hasText[0] ||
              !TextsFit(f, kAccountFields, 5))
            return bad();
          account.sequence = static_cast<std::int32_t>(accounts.size());
          account.stamp = f.stamp;
          SecureString* fields[] = {&account.name, &account.account, &account.password, &account.url, &account.remark};
          for (std::size_t i = 0; i < 5; ++i) fields[i]->assign(f.texts[i]);
          if (!ReadExtras(f, account)) return bad();
          break;
        }
        case kDeletionEntry: {
          DeletionMark& mark = info.deletions.emplace_back();
          // Field 8 (the name's tag elsewhere) holds the earlier change times.
          if (!ReadFields(payload, 1, f, mark.kept) || !f.HasStamp(true) || f.texts[0].size() % 8 != 0) return bad();
          for (std::size_t i = 0; i < f.texts[0].size(); i += 8)
            mark.earlier.push_back(TimeOf(f.texts[0].substr(i, 8)));
          mark.id = f.stamp.id;
          mark.deletedAt = f.stamp.created;
          mark.versionChanged = f.stamp.changed;
          break;
        }
        default:
          if (IsOdd(tag)) return bad();
          info.kept.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(c.Position() - start));
          break;
      }
    }
    if (first) return bad();
    return kOk;
  } catch (const std::bad_alloc&) {
    categories.clear();
    info = DatabaseInfo();
    return kNoMemory;
  }
}

}  // namespace

}  // namespace quillet::vault
