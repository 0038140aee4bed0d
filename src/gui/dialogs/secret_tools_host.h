#pragma once
// What the "构造密码" and "键盘" buttons of the dialogs for secrets reach: the
// password generator and the on-screen keyboard, served by the main window's
// password commands. A dialog finds its host among the children of the windows it
// stacks on; a dialog run on its own has none.

#include <QList>
#include <QObject>

class QWidget;

namespace quillet {

class CEditPw;

class SecretToolsHost : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The host for `widget`: a direct child of the widget or of one of the windows
  // above it; null when there is none.
  static SecretToolsHost* For(QWidget* widget);

  // Runs the generator, stacked on the dialog in front; its "使用" fills `useTargets`.
  virtual void OpenGenerator(const QList<CEditPw*>& useTargets) = 0;
  // The edit that took the focus becomes the keyboard's target (none when the
  // dialog goes).
  virtual void SetKeyboardTarget(QWidget* edit) = 0;
  // Shows the keyboard under the target's dialog, or hides it when it shows.
  virtual void ShowKeyboard() = 0;
  virtual void HideKeyboard() = 0;
};

}  // namespace quillet
