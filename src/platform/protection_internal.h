#pragma once
// Pieces shared by the protected controls, their accessibility interfaces and the
// primary-selection guard. Not for use outside the platform layer.

#include <QVariant>

#include <functional>

class QInputMethodQueryEvent;

namespace quillet::protection {

// True while the flag is raised. Otherwise the request is refused: reports it and
// returns false. Call it as the last step before returning, since the report may
// run a modal dialog during which the control can go away.
bool Allowed();

// Input-method queries that hand out text. The input method is the person's own
// typing tool, asking as they type: its text queries get an empty text unless the flag
// is raised, and are not reported. An empty text rather than no answer, which would
// make QInputMethod ask a second time.
bool IsTextQuery(Qt::InputMethodQuery query);
// True when `query` is a text query to be answered with an empty text now.
bool HidesText(Qt::InputMethodQuery query);

// Answers an input-method query event for a protected control: text queries as
// HidesText says, the others by `answer`, the control's unprotected processing.
void AnswerQueryEvent(QInputMethodQueryEvent* event, const std::function<QVariant(Qt::InputMethodQuery)>& answer);

// Set while a protected control handles an event; the selection guard replaces what
// the control puts on the primary selection in that time, and the clipboard guard
// marks what it copies as secret.
class HandlingEventScope {
 public:
  HandlingEventScope() noexcept { ++depth_; }
  ~HandlingEventScope() { --depth_; }
  HandlingEventScope(const HandlingEventScope&) = delete;
  HandlingEventScope& operator=(const HandlingEventScope&) = delete;
  static bool Active() noexcept { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

void InstallAccessibility();
void InstallSelectionGuard();
void InstallClipboardGuard();

}  // namespace quillet::protection
