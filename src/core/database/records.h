#pragma once
// The records of an open database: an ordered list of categories, each owning an
// ordered list of accounts. The edit history keeps copies of account records.
//
// Texts are bytes in the system's code page (GB18030); every limit counts bytes, a
// Chinese character counting two. All record texts are SecureStrings, wiped when
// they are released.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "secure/wipe.h"

namespace quillet {

// Length limits in bytes. Names are never empty: the database file ends a list with
// a zero length, so an empty name could not be stored.
inline constexpr std::size_t kMaxCategoryNameLength = 32;
inline constexpr std::size_t kMaxAccountNameLength = 32;
inline constexpr std::size_t kMaxAccountLength = 32;
inline constexpr std::size_t kMaxPasswordLength = 32;
inline constexpr std::size_t kMaxUrlLength = 128;
inline constexpr std::size_t kMaxRemarkLength = 768;

// Limits of the record texts in bytes, which differ between the two database file
// formats: the first format's (above) and the second's, which stores texts by a
// length of any size and caps them generously.
struct RecordLimits {
  std::size_t categoryName;
  std::size_t name;
  std::size_t account;
  std::size_t password;
  std::size_t url;
  std::size_t remark;
  // Extra fields and the one-time code: the first format holds none (zero count and
  // zero length); its accounts keep such things as remark lines.
  std::size_t fieldCount;   // extra fields per account
  std::size_t fieldName;    // 1 ... fieldName bytes
  std::size_t fieldValue;   // 0 ... fieldValue bytes
  std::size_t oneTimeCode;  // the otpauth URI
};
inline constexpr RecordLimits kFormat1Limits{kMaxCategoryNameLength,
                                             kMaxAccountNameLength,
                                             kMaxAccountLength,
                                             kMaxPasswordLength,
                                             kMaxUrlLength,
                                             kMaxRemarkLength,
                                             0,
                                             0,
                                             0,
                                             0};
inline constexpr RecordLimits kFormat2Limits{256, 256, 256, 1024, 8 * 1024, 64 * 1024, 256, 256, 64 * 1024, 2048};

// What identifies a record across saves and copies of a file (second format): a
// random 128-bit id, and when the record was made and last changed, in milliseconds
// since 1970-01-01 UTC. An id of zeros means none yet: the first save in the second
// format gives the record one, with both times set to that moment. The first format
// keeps none of this.
using RecordId = std::array<std::uint8_t, 16>;
struct RecordStamp {
  RecordId id{};
  std::int64_t created = 0;
  std::int64_t changed = 0;

  bool HasId() const noexcept {
    for (const std::uint8_t b : id)
      if (b != 0) return true;
    return false;
  }
};

// The item that shows a record in the view (a tree item). The view sets it; the core
// copies it where the record's place moves and never looks at it otherwise.
using ViewHandle = void*;

// A named text of an account beyond the five (second format): a PIN, a security
// answer, a recovery address. A protected one is shown masked and copied as a secret,
// like the password. Names are unique within an account (compared byte for byte).
struct ExtraField {
  SecureString name;   // 1 ... 256 bytes
  SecureString value;  // 0 ... 64 KiB, may hold line breaks
  bool isProtected = false;
};
// The extra fields of an account in the person's order. The list's own memory is
// wiped too: a short text lives inside its string object.
using ExtraFieldList = std::vector<ExtraField, WipingAllocator<ExtraField>>;

// The five texts of an account, in the order the file, the search and the dialogs use,
// and what the second format adds to them.
struct AccountTexts {
  SecureString name;      // 1 ... 32 bytes
  SecureString account;   // the user name, 0 ... 32 bytes
  SecureString password;  // 0 ... 32 bytes
  SecureString url;       // 0 ... 128 bytes
  SecureString remark;    // 0 ... 768 bytes, may hold line breaks
  // Second format only; empty in the first (its limits refuse anything here).
  ExtraFieldList fields;
  // The one-time code's otpauth://totp/ URI (otp/totp.h makes and reads it), or empty.
  // A secret like the password. In the first format the code lives in a remark line
  // that starts with "otpauth://" (otp/account_code.h finds it in either place).
  SecureString oneTimeCode;
};

// The extra field of that exact name, or null.
const ExtraField* FindExtraField(const AccountTexts& texts, std::string_view name) noexcept;
// Sets the field `name` to `value` and `isProtected`: replaces the value and flag of a
// field of that name where it is, else appends a field. Checks nothing.
void SetExtraField(AccountTexts& texts, std::string_view name, std::string_view value, bool isProtected);
// Removes the field of that name; false when there is none.
bool RemoveExtraField(AccountTexts& texts, std::string_view name);

// Whether two lists of extra fields are the same: names, values, flags and order.
bool SameExtraFields(const ExtraFieldList& a, const ExtraFieldList& b) noexcept;
// Whether two accounts' texts are the same, extra fields (order and flags included)
// and one-time code too.
bool SameAccountTexts(const AccountTexts& a, const AccountTexts& b) noexcept;
// Copies all texts of `from` into `to`, each into memory of `to`'s own allocator (a
// record of an open database keeps every text, extra fields too, in its arena).
void AssignAccountTexts(AccountTexts& to, const AccountTexts& from);

// Where the texts of a record live: the heap by default; the open database makes
// its records with the allocator of its arena (database/record_arena.h).
using TextAllocator = WipingAllocator<char>;

// Where the nodes of the record lists live: with the texts. A list moved or swapped
// whole takes its nodes' source with it (the open database hands its lists over that
// way); a copy of a list is the heap's, as a copy of a text is.
template <class T>
struct ListAllocator : WipingAllocator<T> {
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  ListAllocator() noexcept = default;
  template <class U>
  explicit ListAllocator(const WipingAllocator<U>& texts) noexcept : WipingAllocator<T>(texts.resource()) {}
  template <class U>
  ListAllocator(const ListAllocator<U>& other) noexcept : WipingAllocator<T>(other.resource()) {}
  ListAllocator select_on_container_copy_construction() const noexcept { return {}; }
};

template <class Record>
using RecordList = std::list<Record, ListAllocator<Record>>;

struct AccountRecord : AccountTexts {
  AccountRecord() = default;
  explicit AccountRecord(const TextAllocator& texts)
      : AccountTexts{SecureString(texts), SecureString(texts), SecureString(texts),
                     SecureString(texts), SecureString(texts), ExtraFieldList(WipingAllocator<ExtraField>(texts)),
                     SecureString(texts)},
        kept(texts) {}

  // 1-based number within its category: a record appended to a list gets the tail's
  // number plus one (1 in an empty list); deletes and moves renumber nothing, loading
  // numbers 1, 2, 3 ... in file order. Not stored in the file.
  std::int32_t sequence = 0;
  RecordStamp stamp;
  // Fields of the second format that this version does not know, as the file held
  // them: kept with the record and written back unchanged.
  SecureString kept;
  // The view's item for this record. Mutable because it is no part of the data: the
  // view sets it on records it only reads.
  mutable ViewHandle treeItem = nullptr;
};

using AccountList = RecordList<AccountRecord>;

// An entry of the edit history: a copy of an account with the name of the category
// it belonged to.
struct HistoryEntry : AccountRecord {
  SecureString categoryName;
};

struct CategoryRecord {
  CategoryRecord() = default;
  explicit CategoryRecord(const TextAllocator& texts)
      : name(texts), accounts(ListAllocator<AccountRecord>(texts)), kept(texts) {}

  std::int32_t sequence = 0;  // numbered like accounts, within the category list
  SecureString name;          // 1 ... 32 bytes (first format)
  AccountList accounts;
  RecordStamp stamp;  // as an account's
  SecureString kept;  // as an account's
  mutable ViewHandle treeItem = nullptr;
};

using CategoryList = RecordList<CategoryRecord>;

// The fields of a record, for messages about refused texts and for search hits. The
// last three are those of the second format: an extra field's name and value, and
// the one-time code.
enum class RecordField {
  kCategoryName,
  kName,
  kAccount,
  kPassword,
  kUrl,
  kRemark,
  kFieldName,
  kFieldValue,
  kOneTimeCode
};

// English name of a field ("category name", "name", "account", "password", "URL",
// "remark", "field name", "field value", "one-time code").
const char* FieldName(RecordField field) noexcept;
// Its limit in bytes (the first format's unless other limits are given).
std::size_t FieldLimit(RecordField field, const RecordLimits& limits = kFormat1Limits) noexcept;

// Why a text cannot enter the lists.
struct TextProblem {
  // kNotHeld: the format holds no such field (extra fields and the one-time code in
  // the first format), or no more of them (over the count of extra fields);
  // kRepeatedName: two extra fields of one name.
  enum Kind { kEmpty, kTooLong, kZeroByte, kNotHeld, kRepeatedName };
  RecordField field;
  Kind kind;
  std::size_t limit = 0;  // for kTooLong: the limit the text is over; kNotHeld: the count allowed
};

// Checks texts before they enter the lists: names (extra fields' too) must not be
// empty, no text may be longer than its limit or hold a zero byte, extra fields' names
// are unique and the format must hold extra fields and the one-time code at all. nullopt when the texts are fine; else
// the first problem in field order. The limits are those of the database's format.
std::optional<TextProblem> CheckRecordText(RecordField field, std::string_view text,
                                           const RecordLimits& limits = kFormat1Limits);
std::optional<TextProblem> CheckCategoryName(std::string_view name, const RecordLimits& limits = kFormat1Limits);
std::optional<TextProblem> CheckAccountTexts(const AccountTexts& texts, const RecordLimits& limits = kFormat1Limits);

// A sentence in English about the problem, e.g. "the name is longer than 32 bytes".
std::string DescribeTextProblem(const TextProblem& problem);

// Thrown by the editing operations when they are handed texts that fail the checks
// above; nothing has been changed then. Front ends check first and show a message.
class TextRefused : public std::invalid_argument {
 public:
  explicit TextRefused(const TextProblem& problem);
  const TextProblem& problem() const noexcept { return problem_; }

 private:
  TextProblem problem_;
};

}  // namespace quillet
