#include "dialogs/tool_buttons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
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

// Makes each watched field the keyboard's target when it takes the focus.
class FocusToKeyboard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      auto* field = static_cast<QWidget*>(watched);
      if (SecretToolsHost* host = SecretToolsHost::For(field)) host->SetKeyboardTarget(field);
    }
    return false;
  }
};

}  // namespace

void WireGenerator(QAbstractButton* generateButton) {
  QObject::connect(generateButton, &QAbstractButton::clicked, generateButton, [generateButton] {
    if (SecretToolsHost* host = SecretToolsHost::For(generateButton)) host->OpenGenerator();
  });
}

void WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields) {
  auto* focus = new FocusToKeyboard(dialog);
  for (QWidget* field : fields) field->installEventFilter(focus);
  QObject::connect(keyboardButton, &QAbstractButton::clicked, dialog, [dialog] {
    if (SecretToolsHost* host = SecretToolsHost::For(dialog)) host->ShowKeyboard();
  });
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
    SecretToolsHost* host = SecretToolsHost::For(dialog);
    if (host == nullptr) return;
    host->SetKeyboardTarget(nullptr);
    host->HideKeyboard();
  });
}

}  // namespace quillet
