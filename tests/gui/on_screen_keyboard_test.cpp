// The on-screen keyboard served to the password dialog: faces and their rotations,
// caps, typing and the editing keys on the target, the target following the focus,
// the "键盘" toggle, placement under or above the dialog, and hiding when the dialog
// closes. Also the dialog's "构造密码" button, which opens the generator.

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>
#include <QtTest>

#include <vector>

#include "dialogs/dlg_account.h"
#include "dialogs/dlg_keyboard.h"
#include "dialogs/dlg_password.h"
#include "main_window_session.h"
#include "modal.h"
#include "own_access.h"
#include "passwords/keyboard_layout.h"
#include "protected_controls.h"
#include "random/system_random.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// The faces of one row of keys, left to right.
QString RowFaces(CDlgKeyboard* keyboard, int row) {
  QString faces;
  for (int id : CDlgKeyboard::KeyIds()[static_cast<std::size_t>(row)]) {
    faces += keyboard->findChild<CButtonPw*>(QString::number(id))->Text();
  }
  return faces;
}

QString ExpectedFaces(int row, int rotation, bool caps) {
  QString faces;
  for (int i = 0; i < passwords::RowLength(row); ++i) faces += QLatin1Char(passwords::KeyFace(row, i, rotation, caps));
  return faces;
}

// A session with a password dialog of the change form (three edits) shown beside
// the main window, as a command shows it.
class Fixture {
 public:
  Fixture() {
    s.Show();
    dialog = new CDlgPassword(s.Resources(), s.Ui(), CDlgPassword::kChange, QStringLiteral("t"), &s.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);  // as exec() runs it
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    Focus(CDlgPassword::kOldPassword);
  }

  CMainDlg& W() { return s.Window(); }
  CDlgKeyboard* Keyboard() { return W().Passwords().Keyboard(); }
  CEditPw* Edit(int id) { return dialog->findChild<CEditPw*>(QString::number(id)); }
  void Focus(int id) {
    QApplication::setActiveWindow(dialog);
    Edit(id)->setFocus(Qt::MouseFocusReason);
  }
  void ClickKeyboardButton() { dialog->findChild<QPushButton*>(QStringLiteral("1053"))->click(); }
  void Press(int keyId) { Keyboard()->findChild<CButtonPw*>(QString::number(keyId))->click(); }
  // The key of `row` that shows `face` now.
  int KeyShowing(int row, QChar face) {
    for (int id : CDlgKeyboard::KeyIds()[static_cast<std::size_t>(row)]) {
      if (Keyboard()->findChild<CButtonPw*>(QString::number(id))->Text() == QString(face)) return id;
    }
    return 0;
  }

  MainWindowSession s;
  QPointer<CDlgPassword> dialog;
};

}  // namespace

class OnScreenKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallControlProtection(); }

  void facesFollowTheRotationsAndCapsShiftsThemInPlace() {
    Fixture f;
    QCOMPARE(f.Keyboard(), nullptr);
    f.ClickKeyboardButton();
    CDlgKeyboard* keyboard = f.Keyboard();
    QVERIFY(keyboard != nullptr);
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->objectName(), QStringLiteral("137"));
    QCOMPARE(keyboard->windowTitle(), QStringLiteral("Quillet键盘"));
    const passwords::KeyboardRotations rotations = keyboard->Rotations();
    for (int row = 0; row < passwords::kKeyboardRows; ++row) {
      QCOMPARE(RowFaces(keyboard, row), ExpectedFaces(row, rotations[row], false));
    }
    f.Press(CDlgKeyboard::kCaps);
    for (int row = 0; row < passwords::kKeyboardRows; ++row) {
      QCOMPARE(RowFaces(keyboard, row), ExpectedFaces(row, rotations[row], true));
    }
    // "重置顺序" draws four fresh rotations from the program's generator, in row
    // order: with a fixed sequence in its place they are that sequence's.
    const std::vector<int> draws{13 + 5, 12 * 100 + 7, 3, 11 * 9 + 10};
    const passwords::KeyboardRotations expected{5, 7, 3, 10};
    {
      const system_random::ScopedSourceForTesting fixed(
          [&draws, next = std::size_t{0}]() mutable { return draws[next++ % draws.size()]; });
      f.Press(CDlgKeyboard::kNewOrder);
    }
    QCOMPARE(keyboard->Rotations(), expected);
    for (int row = 0; row < passwords::kKeyboardRows; ++row) {
      QCOMPARE(RowFaces(keyboard, row), ExpectedFaces(row, expected[row], true));
    }

    // "键盘" toggles; the faces stay as they were.
    const QString faces = RowFaces(keyboard, 0);
    f.ClickKeyboardButton();
    QVERIFY(!keyboard->isVisible());
    f.ClickKeyboardButton();
    QVERIFY(keyboard->isVisible());
    QCOMPARE(f.Keyboard(), keyboard);
    QCOMPARE(RowFaces(keyboard, 0), faces);
  }

  void keysTypeIntoTheEditThatHasTheFocus() {
    Fixture f;
    f.Focus(CDlgPassword::kPassword);
    f.ClickKeyboardButton();
    f.Press(f.KeyShowing(1, QLatin1Char('q')));
    f.Press(CDlgKeyboard::kCaps);
    f.Press(f.KeyShowing(0, QLatin1Char('@')));
    f.Press(CDlgKeyboard::kSpace);
    f.Press(CDlgKeyboard::kTab);
    QCOMPARE(f.Edit(CDlgPassword::kPassword)->Text(), QStringLiteral("q@ \t"));

    f.Focus(CDlgPassword::kVerify);
    QCOMPARE(f.Keyboard()->Target(), f.Edit(CDlgPassword::kVerify));
    f.Press(f.KeyShowing(3, QLatin1Char('|')));
    QCOMPARE(f.Edit(CDlgPassword::kVerify)->Text(), QStringLiteral("|"));
    QCOMPARE(f.Edit(CDlgPassword::kPassword)->Text(), QStringLiteral("q@ \t"));

    // A character key replaces the selection.
    f.Edit(CDlgPassword::kVerify)->SetText(QStringLiteral("abcd"));
    f.Edit(CDlgPassword::kVerify)->setSelection(1, 2);
    f.Press(f.KeyShowing(2, QLatin1Char('A')));
    QCOMPARE(f.Edit(CDlgPassword::kVerify)->Text(), QStringLiteral("aAd"));
    // The 32-character limit of the password field holds for keys too.
    f.Edit(CDlgPassword::kPassword)->SetText(QString(32, QLatin1Char('x')));
    f.Focus(CDlgPassword::kPassword);
    f.Press(f.KeyShowing(2, QLatin1Char('A')));
    QCOMPARE(f.Edit(CDlgPassword::kPassword)->Text(), QString(32, QLatin1Char('x')));
  }

  // The editing keys on the target, at both ends of its text and over a selection.
  void editingKeysOnTheTarget_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("后退 at 0") << int(CDlgKeyboard::kBackspace) << 0 << 0 << "abcde" << 0;
    QTest::newRow("后退 at the end") << int(CDlgKeyboard::kBackspace) << 5 << 5 << "abcd" << 4;
    QTest::newRow("后退 over a selection") << int(CDlgKeyboard::kBackspace) << 1 << 4 << "ae" << 1;
    QTest::newRow("删除 at the end") << int(CDlgKeyboard::kDelete) << 5 << 5 << "abcde" << 5;
    QTest::newRow("删除 at 0") << int(CDlgKeyboard::kDelete) << 0 << 0 << "bcde" << 0;
    QTest::newRow("删除 over a selection") << int(CDlgKeyboard::kDelete) << 0 << 5 << "" << 0;
    QTest::newRow("左 at 0") << int(CDlgKeyboard::kLeft) << 0 << 0 << "abcde" << 0;
    QTest::newRow("左 over a selection") << int(CDlgKeyboard::kLeft) << 2 << 4 << "abcde" << 2;
    QTest::newRow("右 at the end") << int(CDlgKeyboard::kRight) << 5 << 5 << "abcde" << 5;
    QTest::newRow("右 over a selection") << int(CDlgKeyboard::kRight) << 1 << 3 << "abcde" << 3;
    QTest::newRow("头") << int(CDlgKeyboard::kHome) << 3 << 3 << "abcde" << 0;
    QTest::newRow("尾") << int(CDlgKeyboard::kEnd) << 1 << 2 << "abcde" << 5;
  }
  void editingKeysOnTheTarget() {
    QFETCH(int, key);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(int, caret);
    Fixture f;
    f.Focus(CDlgPassword::kPassword);
    f.ClickKeyboardButton();
    CEditPw* edit = f.Edit(CDlgPassword::kPassword);
    edit->SetText(QStringLiteral("abcde"));
    if (start == end) {
      edit->setCursorPosition(start);
    } else {
      edit->setSelection(start, end - start);
    }
    f.Press(key);
    QCOMPARE(edit->Text(), text);
    QCOMPARE(edit->cursorPosition(), caret);
    QVERIFY(!edit->hasSelectedText());
  }

  // A multi-line edit (the remark editor's kind) is served the same way.
  void aTextEditTargetWorksTheSame() {
    Fixture f;
    f.ClickKeyboardButton();
    QTextEdit remark;
    remark.setPlainText(QStringLiteral("ab\ncd"));
    QTextCursor cursor = remark.textCursor();
    cursor.setPosition(5);
    remark.setTextCursor(cursor);
    f.W().Passwords().SetKeyboardTarget(&remark);
    f.Press(CDlgKeyboard::kBackspace);
    f.Press(CDlgKeyboard::kHome);
    f.Press(CDlgKeyboard::kDelete);
    f.Press(f.KeyShowing(1, QLatin1Char('q')));
    QCOMPARE(remark.toPlainText(), QStringLiteral("qb\nc"));
    // Over a selection, a key replaces it.
    cursor = remark.textCursor();
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    remark.setTextCursor(cursor);
    f.Press(CDlgKeyboard::kTab);
    QCOMPARE(remark.toPlainText(), QStringLiteral("q\t"));
    f.W().Passwords().SetKeyboardTarget(nullptr);
  }

  void closingTheDialogHidesTheKeyboardAndClearsTheTarget() {
    Fixture f;
    f.Focus(CDlgPassword::kPassword);
    f.ClickKeyboardButton();
    QPointer<CDlgKeyboard> keyboard = f.Keyboard();
    QCOMPARE(keyboard->parentWidget(), f.dialog.data());
    f.dialog->reject();
    QVERIFY(!keyboard->isVisible());
    QCOMPARE(keyboard->Target(), nullptr);
    QTRY_VERIFY(f.dialog.isNull());  // deleted on close; the keyboard lives on
    QVERIFY(!keyboard.isNull());
    QCOMPARE(keyboard->parentWidget(), &f.W());
    // Keys type nowhere until an edit takes the focus again.
    keyboard->findChild<CButtonPw*>(QStringLiteral("1090"))->click();
    keyboard->findChild<CButtonPw*>(QString::number(CDlgKeyboard::kBackspace))->click();

    // The next dialog gets the same keyboard.
    CDlgPassword next(f.s.Resources(), f.s.Ui(), CDlgPassword::kPlain, QStringLiteral("t"), &f.W());
    next.show();
    QApplication::setActiveWindow(&next);
    next.findChild<CEditPw*>(QStringLiteral("1027"))->setFocus(Qt::MouseFocusReason);
    next.findChild<QPushButton*>(QStringLiteral("1053"))->click();
    QCOMPARE(f.Keyboard(), keyboard.data());
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->Target(), next.findChild<CEditPw*>(QStringLiteral("1027")));
  }

  // The remark editor opened from the account dialog and closed again leaves the
  // keyboard no target; "键盘" in the account dialog still opens it over that dialog,
  // typing into the field that had the focus there.
  void theKeyboardServesTheAccountDialogAfterTheRemarkEditor() {
    MainWindowSession s;
    s.Show();
    AccountTexts initial;
    initial.name = "bank";
    auto* dialog = new CDlgAccount(s.Resources(), s.Ui(), {}, {}, initial, &s.Window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QApplication::setActiveWindow(dialog);
    auto* name = dialog->findChild<CEditPw*>(QString::number(CDlgAccount::kName));
    name->setFocus(Qt::MouseFocusReason);
    bool editorShown = false;
    OnNextModal([&](QDialog* editor) {
      editorShown = true;
      QTest::keyClick(editor, Qt::Key_Escape);
    });
    dialog->findChild<QPushButton*>(QString::number(CDlgAccount::kRemarkButton))->click();
    QVERIFY(editorShown);
    dialog->findChild<QPushButton*>(QString::number(CDlgAccount::kKeyboard))->click();
    CDlgKeyboard* keyboard = s.Window().Passwords().Keyboard();
    QVERIFY(keyboard->isVisible());
    QCOMPARE(keyboard->parentWidget(), dialog);
    QCOMPARE(keyboard->Target(), name);
    keyboard->findChild<CButtonPw*>(QStringLiteral("1090"))->click();
    QVERIFY(name->Text() != QStringLiteral("bank"));
    dialog->reject();
  }

  // "&" is shown on its key (a button would take a single "&" for a shortcut mark)
  // and types "&".
  void theAmpersandKeyShowsItsFace() {
    Fixture f;
    f.Focus(CDlgPassword::kPassword);
    f.ClickKeyboardButton();
    f.Press(CDlgKeyboard::kCaps);
    const int id = f.KeyShowing(0, QLatin1Char('&'));
    QVERIFY(id != 0);
    auto* key = f.Keyboard()->findChild<CButtonPw*>(QString::number(id));
    QString label;
    {
      OwnAccessScope own;
      label = key->text();
    }
    // What the button draws: "&&" is one "&", a single "&" marks the next letter.
    QString drawn;
    for (qsizetype i = 0; i < label.size(); ++i) {
      if (label[i] == QLatin1Char('&') && ++i >= label.size()) break;
      drawn += label[i];
    }
    QCOMPARE(drawn, QStringLiteral("&"));
    f.Press(id);
    QCOMPARE(f.Edit(CDlgPassword::kPassword)->Text(), QStringLiteral("&"));
  }

  void theKeyboardSitsUnderItsDialogOrAboveNearTheBottom() {
    Fixture f;
    const QRect screen = f.dialog->screen()->geometry();
    f.dialog->move(screen.left() + 100, screen.top() + 50);
    f.ClickKeyboardButton();
    CDlgKeyboard* keyboard = f.Keyboard();
    QRect dialog = f.dialog->frameGeometry();
    QCOMPARE(keyboard->frameGeometry().top(), dialog.top() + dialog.height());
    QCOMPARE(keyboard->frameGeometry().left(),
             (2 * dialog.left() + dialog.width()) / 2 - keyboard->frameGeometry().width() / 2);

    f.ClickKeyboardButton();  // hide
    f.dialog->move(screen.left() + 100, screen.bottom() - dialog.height());
    f.ClickKeyboardButton();
    dialog = f.dialog->frameGeometry();
    QCOMPARE(keyboard->frameGeometry().bottom() + 1, dialog.top());
  }

  void escapeHidesTheKeyboard() {
    Fixture f;
    f.ClickKeyboardButton();
    QTest::keyClick(f.Keyboard(), Qt::Key_Escape);
    QVERIFY(!f.Keyboard()->isVisible());
    QVERIFY(f.dialog->isVisible());
  }

  void generateButtonOpensTheGenerator() {
    Fixture f;
    QString title;
    QWidget* parent = nullptr;
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      parent = d->parentWidget();
      d->reject();
    });
    f.dialog->findChild<QPushButton*>(QStringLiteral("1052"))->click();
    QCOMPARE(title, QStringLiteral("构造密码"));
    QCOMPARE(parent, f.dialog.data());
  }
};

QTEST_MAIN(OnScreenKeyboardTest)
#include "on_screen_keyboard_test.moc"
