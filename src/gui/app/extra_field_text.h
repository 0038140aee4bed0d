#pragma once
// An account's extra fields as the window shows and edits them: the core's fields
// (code-page bytes) turned into display texts and back.

#include <QString>

#include <vector>

#include "database/records.h"

namespace quillet {

// One extra field as the window edits it.
struct ExtraFieldText {
  QString name;
  QString value;
  bool isProtected = false;

  bool operator==(const ExtraFieldText&) const = default;
};

std::vector<ExtraFieldText> FieldTexts(const ExtraFieldList& fields);
ExtraFieldList FieldList(const std::vector<ExtraFieldText>& fields);

}  // namespace quillet
