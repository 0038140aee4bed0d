#pragma once
// Answering the password dialog from a test as a person would: typing into its
// visible fields and clicking its buttons.

#include <QCoreApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace quillet::testing {

// Types `text` at the cursor: ASCII as key presses, anything else as committed
// input-method text (QTest cannot press keys for CJK characters).
inline void TypeText(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      // A character outside the BMP is committed whole, both of its UTF-16 units.
      const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      QInputMethodEvent commit;
      commit.setCommitString(text.mid(i, units));
      QCoreApplication::sendEvent(widget, &commit);
      i += units - 1;
    }
  }
}

// The field of the password dialog with this control ID, when the form shows it.
inline QLineEdit* PasswordField(QDialog* dialog, int id) {
  auto* edit = dialog->findChild<QLineEdit*>(QString::number(id));
  return edit != nullptr && edit->isVisible() ? edit : nullptr;
}

// Clears the field and types `text` into it, when the form shows it.
inline void TypeInto(QDialog* dialog, int id, const QString& text) {
  if (QLineEdit* edit = PasswordField(dialog, id)) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
  }
}

inline void ClickButton(QDialog* dialog, int id) { dialog->findChild<QPushButton*>(QString::number(id))->click(); }

// An answer for OnNextModal: types the password (and, where the form shows them, its
// verification and the old password) and clicks "确定".
inline std::function<void(QDialog*)> AnswerPassword(const QString& password, const QString& old = {}) {
  return [password, old](QDialog* dialog) {
    TypeInto(dialog, 1032, old);
    TypeInto(dialog, 1027, password);
    TypeInto(dialog, 1030, password);
    ClickButton(dialog, 1);
  };
}

// An answer for OnNextModal that cancels the dialog; `title` receives its title.
inline std::function<void(QDialog*)> CancelDialog(QString* title = nullptr) {
  return [title](QDialog* dialog) {
    if (title != nullptr) *title = dialog->windowTitle();
    ClickButton(dialog, 2);
  };
}

}  // namespace quillet::testing
