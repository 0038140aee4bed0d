// The password tools: the generator (command 32809, also behind the "构造密码"
// buttons of the dialogs) and the password increment (command 32816, which keeps no
// menu item).

#include <QApplication>

#include "database/password_increment.h"
#include "dialogs/dlg_pw_create.h"
#include "dialogs/dlg_pw_inc.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "settings/settings.h"
#include "ui_services.h"

namespace quillet {

void CMainDlg::RegisterPasswordCommands() {
  commands_[command::kPasswordGenerator] = [this] { OnPasswordGenerator(); };
  commands_[command::kPasswordIncrement] = [this] { OnPasswordIncrement(); };
}

// A dialog opened from another dialog's button stacks on that dialog.
QWidget* CMainDlg::DialogParent() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr ? modal : this;
}

void CMainDlg::OnPasswordGenerator() {
  CDlgPwCreate dialog(res_, ui_, DialogParent());
  dialog.exec();
}

// A changed increment re-keys the open database at once: the key text is shifted
// back by the old increment and on by the new one, and the file is written under
// it. After a failed save (its message shown) the new key text and increment stay,
// and the next change writes the file under them.
void CMainDlg::OnPasswordIncrement() {
  CDlgPwInc dialog(res_, ui_, {increment_, saveIncrement_, hideIncrement_, IsDatabaseOpen()}, DialogParent());
  if (dialog.exec() != QDialog::Accepted) return;
  const CDlgPwInc::Fields& result = dialog.Result();

  if (result.increment != increment_) {
    if (IsDatabaseOpen()) {
      SecureString keyText =
          ApplyIncrement(ApplyIncrement(db_.KeyText(), -static_cast<std::int64_t>(increment_)), result.increment);
      int message = database_message::kNone;
      {
        WaitCursor wait(ui_);
        message = db_.ChangePassword(std::move(keyText));
      }
      ShowDatabaseMessage(message);
    }
    increment_ = result.increment;
  }
  saveIncrement_ = result.save;
  hideIncrement_ = result.hide;

  CSettings settings;
  settings.SetMzShow(saveIncrement_ ? 1 : 0);
  settings.SetMz(saveIncrement_ ? increment_ : 0);
}

}  // namespace quillet
