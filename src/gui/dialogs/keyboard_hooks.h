#pragma once
// What a dialog with a "键盘" button does to use the on-screen keyboard, in one call:
//
//   WireKeyboard(this, keyboardButton, {nameEdit, passwordEdit});
//
// Each listed field becomes the keyboard's target when it takes the focus, the
// button shows the keyboard under the dialog (or hides it when it shows), and when
// the dialog closes the target is cleared and the keyboard hidden. Without a main
// window (a dialog run on its own) nothing happens.

#include <QList>

class QAbstractButton;
class QDialog;
class QWidget;

namespace quillet {

void WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields);

}  // namespace quillet
