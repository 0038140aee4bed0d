#include "database/records.h"

namespace quillet {

std::optional<TextProblem> CheckRecordText(RecordField field, std::string_view text) {
  const bool isName = field == RecordField::kCategoryName || field == RecordField::kName;
  if (text.empty() && isName) return TextProblem{field, TextProblem::kEmpty};
  if (text.size() > FieldLimit(field)) return TextProblem{field, TextProblem::kTooLong};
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

std::size_t FieldLimit(RecordField field) noexcept {
  switch (field) {
    case RecordField::kCategoryName:
      return kMaxCategoryNameLength;
    case RecordField::kName:
      return kMaxAccountNameLength;
    case RecordField::kAccount:
      return kMaxAccountLength;
    case RecordField::kPassword:
      return kMaxPasswordLength;
    case RecordField::kUrl:
      return kMaxUrlLength;
    case RecordField::kRemark:
      return kMaxRemarkLength;
  }
  return 0;
}

std::optional<TextProblem> CheckCategoryName(std::string_view name) {
  return CheckRecordText(RecordField::kCategoryName, name);
}

std::optional<TextProblem> CheckAccountTexts(const AccountTexts& texts) {
  if (auto p = CheckRecordText(RecordField::kName, texts.name)) return p;
  if (auto p = CheckRecordText(RecordField::kAccount, texts.account)) return p;
  if (auto p = CheckRecordText(RecordField::kPassword, texts.password)) return p;
  if (auto p = CheckRecordText(RecordField::kUrl, texts.url)) return p;
  return CheckRecordText(RecordField::kRemark, texts.remark);
}

std::string DescribeTextProblem(const TextProblem& problem) {
  const std::string field = FieldName(problem.field);
  switch (problem.kind) {
    case TextProblem::kEmpty:
      return "the " + field + " must not be empty";
    case TextProblem::kTooLong:
      return "the " + field + " is longer than " + std::to_string(FieldLimit(problem.field)) +
             " bytes (a Chinese character counts two)";
    case TextProblem::kZeroByte:
      return "the " + field + " holds a zero byte";
  }
  return "the " + field + " cannot be stored";
}

TextRefused::TextRefused(const TextProblem& problem)
    : std::invalid_argument(DescribeTextProblem(problem)), problem_(problem) {}

}  // namespace quillet
