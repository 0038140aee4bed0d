#include "own_access.h"

#include <utility>

namespace quillet {

int g_bOwnAccess = 0;

namespace {
IntrusionReporter& Reporter() {
  static IntrusionReporter reporter;
  return reporter;
}
}  // namespace

IntrusionReporter SetIntrusionReporter(IntrusionReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void ReportIntrusion() {
  // A copy, so that a reporter replaced while its dialog is open stays alive.
  const IntrusionReporter reporter = Reporter();
  if (reporter) reporter();
}

}  // namespace quillet
