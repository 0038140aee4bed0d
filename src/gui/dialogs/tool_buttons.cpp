#include "dialogs/tool_buttons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>

#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"

namespace quillet {
namespace {

// Makes each watched field the keyboard's target when it takes the focus.
class FocusToKeyboard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && g_pMainDlg != nullptr) {
      g_pMainDlg->SetKeyboardTarget(static_cast<QWidget*>(watched));
    }
    return false;
  }
};

}  // namespace

void WireGenerator(QAbstractButton* generateButton) {
  QObject::connect(generateButton, &QAbstractButton::clicked, generateButton, [] {
    if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command::kPasswordGenerator);
  });
}

void WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields) {
  auto* focus = new FocusToKeyboard(dialog);
  for (QWidget* field : fields) field->installEventFilter(focus);
  QObject::connect(keyboardButton, &QAbstractButton::clicked, dialog, [] {
    if (g_pMainDlg != nullptr) g_pMainDlg->ShowKeyboard();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [] {
    if (g_pMainDlg == nullptr) return;
    g_pMainDlg->SetKeyboardTarget(nullptr);
    g_pMainDlg->HideKeyboard();
  });
}

}  // namespace quillet
