/*
 * Checks texts against the limits of a database format before they enter the lists, and turns a
 * refused text into an English sentence that TextRefused carries. FieldLimit maps each field to
 * its limit in a RecordLimits. CheckAccountTexts checks the fields in a fixed order and returns
 * the first problem it meets. The extra-field helpers find, set, remove and compare fields by
 * exact byte comparison of their names.
 */
#include "database/records.h"

namespace quillet {

// The checks run in order: emptiness, then length, then zero byte. With the first format's limits,
// a 40-byte password gives kTooLong with limit 32, and an empty remark passes.
std::optional<TextProblem> CheckRecordText(RecordField field, std::string_view text, const RecordLimits& limits) {
  const bool isName =
      field == RecordField::kCategoryName || field == RecordField::kName || field == RecordField::kFieldName;
  // Only the three kinds of names are refused when empty; every other text may be empty.
  if (text.empty() && isName) return TextProblem{field, TextProblem::kEmpty};
  const std::size_t limit = FieldLimit(field, limits);
  // The limit that was applied is kept in the problem, so the message can quote it.
  if (text.size() > limit) return TextProblem{field, TextProblem::kTooLong, limit};
  // The file stores texts by length, but the nodes it is made from end a text at its
  // first zero byte: everything after one would be lost on the next save.
  if (text.find('\0') != std::string_view::npos) return TextProblem{field, TextProblem::kZeroByte};
  return std::nullopt;
}

const char* FieldName(RecordField field) noexcept {
  switch (field) {
    case RecordField::kCategoryName:
      return "category name";
    case RecordField::kName:
      return "name";
    case RecordField::kAccount:
      return "account";
    case RecordField::kPassword:
      return "password";
    case RecordField::kUrl:
      return "URL";
    case RecordField::kRemark:
      return "remark";
    case RecordField::kFieldName:
      return "field name";
    case RecordField::kFieldValue:
      return "field value";
    case RecordField::kOneTimeCode:
      return "one-time code";
  }
  // A value outside the enumerators falls through the switch and gets this generic name.
  return "text";
}

std::size_t FieldLimit(RecordField field, const RecordLimits& limits) noexcept {
  switch (field) {
    case RecordField::kCategoryName:
      return limits.categoryName;
    case RecordField::kName:
      return limits.name;
    case RecordField::kAccount:
      return limits.account;
    case RecordField::kPassword:
      return limits.password;
    case RecordField::kUrl:
      return limits.url;
    case RecordField::kRemark:
      return limits.remark;
    case RecordField::kFieldName:
      return limits.fieldName;
    case RecordField::kFieldValue:
      return limits.fieldValue;
    case RecordField::kOneTimeCode:
      return limits.oneTimeCode;
  }
  // Likewise, an unknown field has a limit of 0.
  return 0;
}

std::optional<TextProblem> CheckCategoryName(std::string_view name, const RecordLimits& limits) {
  return CheckRecordText(RecordField::kCategoryName, name, limits);
}

std::optional<TextProblem> CheckAccountTexts(const AccountTexts& texts, const RecordLimits& limits) {
  if (auto p = CheckRecordText(RecordField::kName, texts.name, limits)) return p;
  if (auto p = CheckRecordText(RecordField::kAccount, texts.account, limits)) return p;
  if (auto p = CheckRecordText(RecordField::kPassword, texts.password, limits)) return p;
  if (auto p = CheckRecordText(RecordField::kUrl, texts.url, limits)) return p;
  if (auto p = CheckRecordText(RecordField::kRemark, texts.remark, limits)) return p;
  if (!texts.fields.empty()) {
    // With the first format's zero count, the problem keeps limit 0, and the message then says
    // that the format holds no extra fields. With the second format's limits, 257 fields give a
    // limit of 256.
    if (limits.fieldCount == 0) return TextProblem{RecordField::kFieldName, TextProblem::kNotHeld};
    if (texts.fields.size() > limits.fieldCount)
      return TextProblem{RecordField::kFieldName, TextProblem::kNotHeld, limits.fieldCount};
  }
  for (auto it = texts.fields.begin(); it != texts.fields.end(); ++it) {
    if (auto p = CheckRecordText(RecordField::kFieldName, it->name, limits)) return p;
    if (auto p = CheckRecordText(RecordField::kFieldValue, it->value, limits)) return p;
    // Each name is compared with every earlier one, so of two fields with the same name the later
    // one is reported.
    for (auto before = texts.fields.begin(); before != it; ++before) {
      if (before->name == it->name) return TextProblem{RecordField::kFieldName, TextProblem::kRepeatedName};
    }
  }
  // In the first format the code's limit is 0. Without this check, a non-empty code would be
  // reported as kTooLong rather than as a field the format does not hold.
  if (!texts.oneTimeCode.empty() && limits.oneTimeCode == 0)
    return TextProblem{RecordField::kOneTimeCode, TextProblem::kNotHeld};
  // An empty code passes here, because the code is not one of the names that must be non-empty.
  return CheckRecordText(RecordField::kOneTimeCode, texts.oneTimeCode, limits);
}

const ExtraField* FindExtraField(const AccountTexts& texts, std::string_view name) noexcept {
  for (const ExtraField& field : texts.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

void SetExtraField(AccountTexts& texts, std::string_view name, std::string_view value, bool isProtected) {
  for (ExtraField& field : texts.fields) {
    if (field.name == name) {
      field.value.assign(value);
      field.isProtected = isProtected;
      return;
    }
  }
  // The new field's texts take the allocator of the account's name, so they live in the same
  // memory as the account's other texts.
  const WipingAllocator<char> alloc = texts.name.get_allocator();
  texts.fields.push_back(ExtraField{SecureString(name, alloc), SecureString(value, alloc), isProtected});
}

bool RemoveExtraField(AccountTexts& texts, std::string_view name) {
  for (auto it = texts.fields.begin(); it != texts.fields.end(); ++it) {
    if (it->name == name) {
      // Only the first match is erased; names are meant to be unique within an account.
      texts.fields.erase(it);
      return true;
    }
  }
  return false;
}

bool SameExtraFields(const ExtraFieldList& a, const ExtraFieldList& b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The comparison is element by element, so the same fields in another order count as
    // different.
    if (a[i].name != b[i].name || a[i].value != b[i].value || a[i].isProtected != b[i].isProtected) return false;
  }
  return true;
}

bool SameAccountTexts(const AccountTexts& a, const AccountTexts& b) noexcept {
  return a.name == b.name && a.account == b.account && a.password == b.password && a.url == b.url &&
         a.remark == b.remark && a.oneTimeCode == b.oneTimeCode && SameExtraFields(a.fields, b.fields);
}

void AssignAccountTexts(AccountTexts& to, const AccountTexts& from) {
  // Every text is built in `to`'s memory before any of `to` changes.
  const WipingAllocator<char> alloc = to.name.get_allocator();
  // The new list uses the allocator of `to`'s own field list, so its memory comes from the same
  // place as the one it replaces.
  ExtraFieldList fields{WipingAllocator<ExtraField>(to.fields.get_allocator())};
  fields.reserve(from.fields.size());
  for (const ExtraField& f : from.fields)
    fields.push_back(ExtraField{SecureString(f.name, alloc), SecureString(f.value, alloc), f.isProtected});
  to.name = from.name;
  to.account = from.account;
  to.password = from.password;
  to.url = from.url;
  to.remark = from.remark;
  to.oneTimeCode = from.oneTimeCode;
  // The old fields are released only at this point, once the copy is complete.
  to.fields = std::move(fields);
}

std::string DescribeTextProblem(const TextProblem& problem) {
  const std::string field = FieldName(problem.field);
  switch (problem.kind) {
    case TextProblem::kEmpty:
      return "the " + field + " must not be empty";
    case TextProblem::kTooLong:
      return "the " + field + " is longer than " +
             std::to_string(problem.limit != 0 ? problem.limit : FieldLimit(problem.field)) +
             " bytes (a Chinese character counts two)";
    case TextProblem::kZeroByte:
      return "the " + field + " holds a zero byte";
    case TextProblem::kNotHeld:
      // A non-zero limit comes only from the check on the number of extra fields.
      if (problem.limit != 0) return "an account holds at most " + std::to_string(problem.limit) + " extra fields";
      return problem.field == RecordField::kOneTimeCode
                 ? std::string(
                       "the first database format holds no one-time code field (keep it as an otpauth:// "
                       "remark line)")
                 : std::string("the first database format holds no extra fields");
    case TextProblem::kRepeatedName:
      return "two extra fields have the same name";
  }
  return "the " + field + " cannot be stored";
}

// The exception's message is the sentence from DescribeTextProblem, and a copy of the problem is
// kept so callers can inspect it.
TextRefused::TextRefused(const TextProblem& problem)
    : std::invalid_argument(DescribeTextProblem(problem)), problem_(problem) {}

}  // namespace quillet
