/*
 * Checks that the file exists, then shows the password dialog up to kPasswordAttempts times. Each
 * password entered goes to the caller's open function. The loop stops on a cancel or on any result
 * other than a wrong-password one.
 */
#include "dialogs/database_password_prompt.h"

#include <QFileInfo>

#include "app/message_format.h"
#include "database/password_database.h"
#include "dialogs/dlg_password.h"
#include "ui_services.h"

namespace quillet {

void AskPasswordAndOpen(const ResourceSet& resources, UiServices& ui, QWidget* parent, const QString& path,
                        const std::function<int(const SecureString& keyText)>& open) {
  const QFileInfo file(path);
  // A missing file shows its message with the path, and no password is asked.
  if (!file.exists()) {
    ui.MessageBox(parent, kFileNotFoundString, FormatMessage(resources.String(kFileNotFoundString), {path}));
    return;
  }
  const QString caption = FormatMessage(resources.String(kPasswordOfFileString), {file.fileName()});
  for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
    CDlgPassword dialog(resources, ui, CDlgPassword::kPlain, caption, parent);
    // Cancelling ends everything with nothing opened.
    if (dialog.exec() != QDialog::Accepted) return;
    const int message = open(dialog.Password());
    // Success or any other failure ends the loop; `open` has already shown its message. After the
    // third wrong password the function returns silently.
    if (message != database_message::kBadData && message != database_message::kWrongPasswordOrChanged) return;
  }
}

}  // namespace quillet
