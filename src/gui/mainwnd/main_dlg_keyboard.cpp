// The on-screen keyboard: made on first use, owned by the main window, and aimed
// at the edit that last took the focus in a dialog that uses it.

#include "dialogs/dlg_keyboard.h"
#include "mainwnd/main_dlg.h"

namespace quillet {

CDlgKeyboard* CMainDlg::Keyboard() const { return keyboard_; }

void CMainDlg::SetKeyboardTarget(QWidget* edit) {
  keyboardTarget_ = edit;
  if (keyboard_ != nullptr) keyboard_->SetTarget(edit);
}

// "键盘" toggles: a visible keyboard is hidden. The keyboard is placed under the
// target's dialog each time it shows; without a target it shows where it was.
void CMainDlg::ShowKeyboard() {
  if (keyboard_ == nullptr) {
    keyboard_ = new CDlgKeyboard(res_, this);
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

void CMainDlg::HideKeyboard() {
  if (keyboard_ != nullptr) keyboard_->GoHome();
}

}  // namespace quillet
