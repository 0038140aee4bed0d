#pragma once
// The password tools: the generator (command 32809, also behind the "构造密码"
// buttons of the dialogs), the password increment (command 32816, which keeps no
// menu item), and the on-screen keyboard, made on first use and aimed at the edit
// that last took the focus in a dialog that uses it. The dialogs reach the generator
// and the keyboard through this object as their SecretToolsHost.

#include <QPointer>

#include <cstdint>

#include "dialogs/secret_tools_host.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CDlgKeyboard;
class CommandRegistry;
class DatabaseDocument;

class PasswordCommands : public SecretToolsHost {
 public:
  // A child of the window, where the dialogs stacked on it find it.
  PasswordCommands(const WindowContext& context, DatabaseDocument& document);

  void Register(CommandRegistry& commands);

  // From the menu; from a dialog's "构造密码", with the fields "使用" fills.
  void OnPasswordGenerator(const QList<CEditPw*>& useTargets = {});
  // Asks for a new password increment and re-keys the open database with it.
  void OnPasswordIncrement();
  std::int32_t PasswordIncrement() const { return increment_; }

  // The keyboard, once made; null before its first use.
  CDlgKeyboard* Keyboard() const;

  void OpenGenerator(const QList<CEditPw*>& useTargets) override { OnPasswordGenerator(useTargets); }
  void SetKeyboardTarget(QWidget* edit) override;
  void ShowKeyboard() override;
  void HideKeyboard() override;

 private:
  // The window a dialog opened by a command stacks on: the dialog in front, if any.
  QWidget* DialogParent() const;

  WindowContext context_;
  DatabaseDocument& document_;
  // Password increment: it starts at 0 in every run.
  std::int32_t increment_ = 0;
  bool saveIncrement_ = false;
  bool hideIncrement_ = true;
  QPointer<CDlgKeyboard> keyboard_;
  QPointer<QWidget> keyboardTarget_;
};

}  // namespace quillet
