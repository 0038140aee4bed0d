#pragma once
// The part of the detail panel below the remark: the selected account's current
// one-time code (its field, or a first-format remark line) with the seconds it has
// left and a copy button, and its extra fields,
// each with a copy button. The code and the values live in read-only protected edits;
// a protected value is masked. The seconds left are an ordinary label. A timer runs
// only while a code is shown, to count down and to show the next code in time.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "database/records.h"
#include "otp/totp.h"
#include "mainwnd/window_context.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillet {

class CEditPw;
class CommandRegistry;
class DialogTemplate;

class DetailExtras : public QWidget {
  Q_OBJECT
 public:
  // Placed on `parent` at (x, y) in the template's dialog units, `height` units tall
  // and as wide as the panel's rows.
  DetailExtras(const WindowContext& context, const DialogTemplate& tpl, QWidget* parent, int x, int y, int height);

  // "复制验证码" (Ctrl+T): enabled while a code is shown.
  void Register(CommandRegistry& commands);

  void ShowAccount(const AccountRecord& account);
  void Clear();
  bool HasCode() const { return code_.has_value(); }
  // Copies the code shown now, with the secret hint, for the clipboard clearer.
  void CopyCode();

  // The clock the codes are made for, in seconds since 1970 (tests set their own).
  using Clock = std::function<std::int64_t()>;
  void SetClock(Clock clock);
  const QTimer& RefreshTimer() const { return timer_; }

 private:
  void Refresh();
  void ClearFields();

  WindowContext context_;
  Clock clock_;
  std::optional<otp::TotpParameters> code_;  // the shown account's, wiped when it goes
  QTimer timer_;
  QLabel* codeLabel_ = nullptr;
  CEditPw* codeEdit_ = nullptr;
  QLabel* secondsLabel_ = nullptr;
  QPushButton* codeCopy_ = nullptr;
  QWidget* rowsArea_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace quillet
