/*
 * Converts an account's extra fields between code-page bytes and display texts, one for one and in
 * order, keeping the protected flag; going back to bytes uses ToAnsi, which leaves no unwiped copy
 * behind.
 */
#include "app/extra_field_text.h"

#include "app/ansi_text.h"

namespace quillet {

std::vector<ExtraFieldText> FieldTexts(const ExtraFieldList& fields) {
  std::vector<ExtraFieldText> texts;
  texts.reserve(fields.size());
  for (const ExtraField& field : fields)
    texts.push_back({FromAnsi(field.name), FromAnsi(field.value), field.isProtected});
  return texts;
}

ExtraFieldList FieldList(const std::vector<ExtraFieldText>& fields) {
  ExtraFieldList list;
  list.reserve(fields.size());
  for (const ExtraFieldText& field : fields)
    list.push_back({ToAnsi(field.name), ToAnsi(field.value), field.isProtected});
  return list;
}

}  // namespace quillet
