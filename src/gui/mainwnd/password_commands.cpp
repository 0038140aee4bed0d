#include "mainwnd/password_commands.h"

#include <QApplication>

#include "database/password_increment.h"
#include "dialogs/dlg_keyboard.h"
#include "dialogs/dlg_pw_create.h"
#include "dialogs/dlg_pw_inc.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "settings/settings.h"

namespace quillet {

PasswordCommands::PasswordCommands(const WindowContext& context, DatabaseDocument& document)
    : SecretToolsHost(&context.window), context_(context), document_(document) {}

void PasswordCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kPasswordGenerator, [this] { OnPasswordGenerator(); });
  commands.Add(command::kPasswordIncrement, [this] { OnPasswordIncrement(); });
}

// A dialog opened from another dialog's button stacks on that dialog.
QWidget* PasswordCommands::DialogParent() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr ? modal : &context_.window;
}

void PasswordCommands::OnPasswordGenerator(const QList<CEditPw*>& useTargets) {
  CDlgPwCreate dialog(context_.res, context_.ui, DialogParent(), useTargets);
  dialog.exec();
}

// A changed increment re-keys the open database at once: the key text is shifted
// back by the old increment and on by the new one, and the file is written under
// it. After a failed save (its message shown) the new key text and increment stay,
// and the next change writes the file under them.
void PasswordCommands::OnPasswordIncrement() {
  CDlgPwInc dialog(context_.res, context_.ui, {increment_, saveIncrement_, hideIncrement_, document_.IsOpen()},
                   DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  const CDlgPwInc::Fields& result = dialog.Result();

  if (result.increment != increment_) {
    if (document_.IsOpen()) {
      const SecureString& keyText = document_.Database().KeyText();
      document_.ChangeKey(
          ApplyIncrement(ApplyIncrement(keyText, -static_cast<std::int64_t>(increment_)), result.increment));
    }
    increment_ = result.increment;
  }
  saveIncrement_ = result.save;
  hideIncrement_ = result.hide;

  CSettings settings;
  settings.SetMzShow(saveIncrement_ ? 1 : 0);
  settings.SetMz(saveIncrement_ ? increment_ : 0);
}

CDlgKeyboard* PasswordCommands::Keyboard() const { return keyboard_; }

void PasswordCommands::SetKeyboardTarget(QWidget* edit) {
  keyboardTarget_ = edit;
  if (keyboard_ != nullptr) keyboard_->SetTarget(edit);
}

// "键盘" toggles: a visible keyboard is hidden. The keyboard is placed under the
// target's dialog each time it shows; without a target it shows where it was.
void PasswordCommands::ShowKeyboard() {
  if (keyboard_ == nullptr) {
    keyboard_ = new CDlgKeyboard(context_.res, &context_.window);
  } else if (keyboard_->isVisible()) {
    keyboard_->hide();
    return;
  }
  keyboard_->SetTarget(keyboardTarget_);
  if (keyboardTarget_ != nullptr) keyboard_->PlaceAt(keyboardTarget_);
  keyboard_->show();
  // A window's frame is known only once it shows; placed again with it.
  if (keyboardTarget_ != nullptr) keyboard_->PlaceAt(keyboardTarget_);
}

void PasswordCommands::HideKeyboard() {
  if (keyboard_ != nullptr) keyboard_->GoHome();
}

}  // namespace quillet
