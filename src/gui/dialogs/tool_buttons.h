#pragma once
// The two buttons that the dialogs for secrets share, wired in one call each:
//
//   WireGenerator(generateButton, {passwordEdit});                 // "构造密码"
//   WireKeyboard(this, keyboardButton, {nameEdit, passwordEdit});  // "键盘"
//
// "构造密码" runs the generator as its menu item does, with "使用" besides, which
// puts the password into the listed fields; the generator stacks on the dialog. For
// the keyboard, each listed field becomes its target when it takes the focus, the
// button aims it at the dialog's field that had the focus last and shows it under the
// dialog (or hides it when it shows), and when the dialog closes the target is cleared
// and the keyboard hidden. Both are served by the SecretToolsHost of the windows the
// dialog stacks on; without one (a dialog run on its own) the buttons do nothing.

#include <QList>

class QAbstractButton;
class QDialog;
class QObject;
class QWidget;

namespace quillet {

class CEditPw;

void WireGenerator(QAbstractButton* generateButton, const QList<CEditPw*>& useTargets);
// Returns the watcher of the fields' focus: a field made later joins the list by
// installing it as its event filter.
QObject* WireKeyboard(QDialog* dialog, QAbstractButton* keyboardButton, const QList<QWidget*>& fields);

}  // namespace quillet
