#pragma once
// The own-access flag of the protected controls.
//
// A protected control hands out its text, and lets it be replaced, only while the
// flag is raised; the system raises it around each of its own text transfers and
// lowers it right after. Every other request is refused and reported through the
// intrusion reporter, which the application installs (it shows the warning dialog
// when warnings are on).

#include <functional>

namespace quillet {

// 1 while the system itself transfers a protected control's text, else 0. A flag,
// not a counter: lowering always sets 0.
extern int g_bOwnAccess;

// Raises the flag for its lifetime. Keep it around the transfer only, never across a
// wait for the user (message box, menu, dialog): while the flag is up, requests from
// outside are let through.
class OwnAccessScope {
 public:
  OwnAccessScope() noexcept { g_bOwnAccess = 1; }
  ~OwnAccessScope() { g_bOwnAccess = 0; }
  OwnAccessScope(const OwnAccessScope&) = delete;
  OwnAccessScope& operator=(const OwnAccessScope&) = delete;
};

// Called once for every refused request, after it has been refused.
using IntrusionReporter = std::function<void()>;

// Installs the reporter (an empty one reports nothing); returns the previous one.
IntrusionReporter SetIntrusionReporter(IntrusionReporter reporter);

// Reports one refused request to the installed reporter.
void ReportIntrusion();

}  // namespace quillet
