#include "dialogs/tool_buttons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "dialogs/secret_tools_host.h"

namespace quillet {

SecretToolsHost* SecretToolsHost::For(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (auto* host = w->findChild<SecretToolsHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
  }
  return nullptr;
}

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
      if (SecretToolsHost* host = SecretToolsHost::For(lastField_)) host->SetKeyboardTarget(lastField_);
    }
    return false;
  }

 private:
  QPointer<QWidget> lastField_;
};

}  // namespace

void WireGenerator(QAbstractButton* generateButton, const QList<CEditPw*>& useTargets) {
  QObject::connect(generateButton, &QAbstractButton::clicked, generateButton, [generateButton, useTargets] {
    if (SecretToolsHost* host = SecretToolsHost::For(generateButton)) host->OpenGenerator(useTargets);
  });
}

QObject* WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields) {
  auto* focus = new FocusToKeyboard(dialog, fields.isEmpty() ? nullptr : fields.front());
  for (QWidget* field : fields) field->installEventFilter(focus);
  // The keyboard serves the dialog whose button opened it, whatever another dialog
  // (the remark editor opened from this one) did with the target meanwhile.
  QObject::connect(keyboardButton, &QAbstractButton::clicked, dialog, [dialog, focus] {
    SecretToolsHost* host = SecretToolsHost::For(dialog);
    if (host == nullptr) return;
    host->SetKeyboardTarget(focus->LastField());
    host->ShowKeyboard();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
    SecretToolsHost* host = SecretToolsHost::For(dialog);
    if (host == nullptr) return;
    host->SetKeyboardTarget(nullptr);
    host->HideKeyboard();
  });
  return focus;
}

}  // namespace quillet
