#include "database/records.h"

namespace quillet {

std::optional<TextProblem> CheckRecordText(RecordField field, std::string_view text, const RecordLimits& limits) {
  const bool isName = field == RecordField::kCategoryName || field == RecordField::kName;
  if (text.empty() && isName) return TextProblem{field, TextProblem::kEmpty};
  const std::size_t limit = FieldLimit(field, limits);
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
  }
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
  }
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
  return CheckRecordText(RecordField::kRemark, texts.remark, limits);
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
  }
  return "the " + field + " cannot be stored";
}

TextRefused::TextRefused(const TextProblem& problem)
    : std::invalid_argument(DescribeTextProblem(problem)), problem_(problem) {}

}  // namespace quillet
