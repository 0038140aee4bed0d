/*
 * Picks the message for a failed process guard check; kNone gives an empty text.
 */
#include "app/guard_failure_text.h"

#include "app/message_format.h"
#include "app/string_ids.h"

namespace quillet {

QString GuardFailureText(const ResourceSet& res, const GuardCheck& check) {
  switch (check.problem) {
    case GuardCheck::Problem::kNone:
      return {};
    case GuardCheck::Problem::kDumpable:
      return res.String(string_id::kGuardDumpable);
    case GuardCheck::Problem::kTraced:
      return FormatMessage(res.String(string_id::kGuardTraced), {QString::fromStdString(check.tracer)});
    case GuardCheck::Problem::kUnknown:
      // kUnknown, and any value not listed here, falls through to the text for an unknown state.
      break;
  }
  return res.String(string_id::kGuardUnknown);
}

}  // namespace quillet
