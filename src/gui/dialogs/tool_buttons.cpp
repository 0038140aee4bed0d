#include "dialogs/tool_buttons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QPointer>

#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"

namespace quillet {
namespace {

// Makes each watched field the keyboard's target when it takes the focus, and
// remembers the dialog's field that had it last.
class FocusToKeyboard : public QObject {
 public:
  FocusToKeyboard(QDialog* dialog, QWidget* firstField) : QObject(dialog), lastField_(firstField) {}

  QWidget* LastField() const { return lastField_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      lastField_ = static_cast<QWidget*>(watched);
      if (g_pMainDlg != nullptr) g_pMainDlg->SetKeyboardTarget(lastField_);
    }
    return false;
  }

 private:
  QPointer<QWidget> lastField_;
};

}  // namespace

void WireGenerator(QAbstractButton* generateButton) {
  QObject::connect(generateButton, &QAbstractButton::clicked, generateButton, [] {
    if (g_pMainDlg != nullptr) g_pMainDlg->OnCommand(command::kPasswordGenerator);
  });
}

void WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields) {
  auto* focus = new FocusToKeyboard(dialog, fields.isEmpty() ? nullptr : fields.front());
  for (QWidget* field : fields) field->installEventFilter(focus);
  // The keyboard serves the dialog whose button opened it, whatever another dialog
  // (the remark editor opened from this one) did with the target meanwhile.
  QObject::connect(keyboardButton, &QAbstractButton::clicked, dialog, [focus] {
    if (g_pMainDlg == nullptr) return;
    g_pMainDlg->SetKeyboardTarget(focus->LastField());
    g_pMainDlg->ShowKeyboard();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [] {
    if (g_pMainDlg == nullptr) return;
    g_pMainDlg->SetKeyboardTarget(nullptr);
    g_pMainDlg->HideKeyboard();
  });
}

}  // namespace quillet
