// The protected controls refuse every text request from outside (accessibility,
// input method, primary selection) while the own-access flag is down, report each
// refused request once (the input method's without a report), and let the system's
// own transfers through.

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QVBoxLayout>
#include <QtTest>

#include "clipboard.h"
#include "own_access.h"
#include "protected_controls.h"

using namespace quillet;

namespace {

constexpr char kSecret[] = "s3cr\xE5\xAF\x86\xE7\xA0\x81";  // "s3cr密码"

// Decodes the UTF-8 literal, so the controls hold non-ASCII text as well as ASCII.
QString Secret() { return QString::fromUtf8(kSecret); }

// One protected control of each kind, filled by the system itself.
struct Controls {
  // Members are built in declaration order, so window exists before the three controls take it as
  // their parent, and it deletes them when it is destroyed.
  QWidget window;
  CEditPw* edit = new CEditPw(&window);
  CREditPw* rich = new CREditPw(&window);
  CButtonPw* button = new CButtonPw(&window);

  Controls() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(rich);
    layout->addWidget(button);
    // SetText is the system's own transfer: it passes without a report.
    edit->SetText(Secret());
    rich->SetText(Secret());
    button->SetText(Secret());
  }
  QList<QWidget*> All() const { return {edit, rich, button}; }
  QString TextOf(QWidget* w) const {
    // Raises the own-access flag for this read only; the scope lowers it again on return.
    OwnAccessScope own;
    if (w == edit) return edit->text();
    if (w == rich) return rich->toPlainText();
    return button->text();
  }
};

}  // namespace

class ProtectedControlsTest : public QObject {
  Q_OBJECT

 private:
  // Counts intrusion reports; init resets it before each test.
  int reports_ = 0;

 private slots:
  void initTestCase() {
    InstallControlProtection();
    // Installed once for the run; every report raised by the controls increments reports_.
    SetIntrusionReporter([this] { ++reports_; });
  }
  void init() {
    reports_ = 0;
    // The flag is cleared before each test, so a scope left raised by a failed test cannot carry
    // over.
    g_bOwnAccess = 0;
  }

  void ownTransfersPassWithoutReportAndLowerTheFlag() {
    Controls c;
    QCOMPARE(c.edit->Text(), Secret());
    QCOMPARE(c.rich->Text(), Secret());
    QCOMPARE(c.button->Text(), Secret());
    // The Text() reads above left the flag down and reported nothing.
    QCOMPARE(g_bOwnAccess, 0);
    QCOMPARE(reports_, 0);
  }

  void accessibleReadsGiveNothingAndReportEachTime() {
    Controls c;
    for (QWidget* w : c.All()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
      QVERIFY(iface != nullptr);
      const int before = reports_;
      if (w == c.button) {
        // A button's name is its text, so it comes back empty.
        QCOMPARE(iface->text(QAccessible::Name), QString());
      } else {
        // The name of an edit is its label, never its text.
        w->setAccessibleName(QStringLiteral("label"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("label"));
        QCOMPARE(reports_, before);
        QVERIFY(iface->textInterface() && iface->editableTextInterface() && iface->valueInterface());
        QCOMPARE(iface->textInterface()->text(0, 100), QString());
        QCOMPARE(iface->textInterface()->characterCount(), 0);
        int s = 0, e = 0;
        QCOMPARE(iface->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &s, &e), QString());
        QCOMPARE(iface->valueInterface()->currentValue(), QVariant());
      }
      QCOMPARE(iface->text(QAccessible::Value), QString());
      // For each edit the refused reads add four reports in total, for the button two.
      QVERIFY2(reports_ - before == (w == c.button ? 2 : 4), qPrintable(w->metaObject()->className()));
    }
  }

  void accessibleSetsChangeNothing() {
    Controls c;
    for (QWidget* w : c.All()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
      const int before = reports_;
      // Every refused set reports once: the button's two sets add 2, an edit's Value set and four
      // edit calls add 5.
      iface->setText(QAccessible::Value, QStringLiteral("x"));
      int expected = 1;
      if (w == c.button) {
        iface->setText(QAccessible::Name, QStringLiteral("x"));
        ++expected;
      } else {
        iface->editableTextInterface()->insertText(0, QStringLiteral("x"));
        iface->editableTextInterface()->deleteText(0, 2);
        iface->editableTextInterface()->replaceText(0, 2, QStringLiteral("x"));
        iface->valueInterface()->setCurrentValue(QStringLiteral("x"));
        expected += 4;
      }
      // The text is read back under own access and is still the secret.
      QCOMPARE(c.TextOf(w), Secret());
      QCOMPARE(reports_ - before, expected);
    }
  }

  void accessibleCallsPassWhileTheFlagIsRaised() {
    Controls c;
    OwnAccessScope own;
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(c.edit);
    QCOMPARE(edit->textInterface()->text(0, 4), QStringLiteral("s3cr"));
    QCOMPARE(edit->text(QAccessible::Value), Secret());
    // With the flag raised, replacing the first four characters "s3cr" with "new" goes through.
    edit->editableTextInterface()->replaceText(0, 4, QStringLiteral("new"));
    QCOMPARE(c.edit->text(), QStringLiteral("new") + Secret().mid(4));
    QCOMPARE(QAccessible::queryAccessibleInterface(c.button)->text(QAccessible::Name), Secret());
    QCOMPARE(reports_, 0);
  }

  void accessibleStateTellsAMaskedEdit() {
    Controls c;
    c.edit->setReadOnly(true);
    c.edit->SetMasked(true);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.edit);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    // passwordEdit follows SetMasked, and readOnly follows setReadOnly.
    QVERIFY(iface->state().passwordEdit);
    QVERIFY(iface->state().readOnly);
    c.edit->SetMasked(false);
    QVERIFY(!iface->state().passwordEdit);
    QVERIFY(QAccessible::queryAccessibleInterface(c.rich)->state().multiLine);
  }

  // The input method is the person's own typing tool: its text queries get nothing,
  // without a warning, and the rest of its questions are answered.
  void inputMethodQueriesGetNoTextAndNoReport() {
    Controls c;
    for (QWidget* w : {static_cast<QWidget*>(c.edit), static_cast<QWidget*>(c.rich)}) {
      QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCurrentSelection | Qt::ImTextBeforeCursor |
                                   Qt::ImTextAfterCursor | Qt::ImCursorPosition);
      QCoreApplication::sendEvent(w, &query);
      QCOMPARE(query.value(Qt::ImSurroundingText).toString(), QString());
      QCOMPARE(query.value(Qt::ImCurrentSelection).toString(), QString());
      QCOMPARE(query.value(Qt::ImTextBeforeCursor).toString(), QString());
      QCOMPARE(query.value(Qt::ImTextAfterCursor).toString(), QString());
      // Cursor position is still answered, so the input method can place its window.
      QVERIFY(query.value(Qt::ImCursorPosition).isValid());
      QCOMPARE(w->inputMethodQuery(Qt::ImSurroundingText).toString(), QString());
    }
    // Input method queries are refused silently, with no report.
    QCOMPARE(reports_, 0);
    OwnAccessScope own;
    // With own access raised, the surrounding text is the secret itself.
    QInputMethodQueryEvent query(Qt::ImSurroundingText);
    QCoreApplication::sendEvent(c.edit, &query);
    QCOMPARE(query.value(Qt::ImSurroundingText).toString(), Secret());
  }

  // QInputMethod asks the focused widget through the invokable two-argument form; what
  // the input method commits, Chinese included, goes in.
  void inputMethodOfTheFocusedEditGetsNoTextButTypes() {
    Controls c;
    c.edit->SetText(QString());
    c.rich->SetText(QString());
    c.window.show();
    c.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    for (QWidget* w : {static_cast<QWidget*>(c.edit), static_cast<QWidget*>(c.rich)}) {
      w->setFocus();
      QTRY_COMPARE(QGuiApplication::focusObject(), static_cast<QObject*>(w));
      // A preedit string is sent first, so the focus object is queried in the middle of a
      // composition.
      QInputMethodEvent composing(QStringLiteral("nihao"), {});
      QCoreApplication::sendEvent(w, &composing);
      QCOMPARE(QGuiApplication::inputMethod()->queryFocusObject(Qt::ImSurroundingText, QVariant()).toString(),
               QString());
      QInputMethodEvent commit;
      commit.setCommitString(QString::fromUtf8("你好"));
      QCoreApplication::sendEvent(w, &commit);
      // The committed text, not the preedit, ends up in the control.
      QCOMPARE(c.TextOf(w), QString::fromUtf8("你好"));
    }
    QCOMPARE(reports_, 0);
  }

  // A person copying from an unmasked edit or the remark editor gets the text, marked
  // for clipboard managers as secret; an ordinary edit's copy stays unmarked.
  void copiesOutOfAProtectedControlAreMarkedSecret() {
    Controls c;
    c.edit->SetMasked(false);
    // A plain QLineEdit is added for comparison; its copy must stay unmarked.
    auto* ordinary = new QLineEdit(Secret(), &c.window);
    c.window.layout()->addWidget(ordinary);
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QClipboard* clipboard = QGuiApplication::clipboard();
    const std::pair<QWidget*, bool> copies[] = {{c.edit, true}, {c.rich, true}, {ordinary, false}};
    for (const auto& [w, secret] : copies) {
      // The clipboard is reset before each copy, so each comparison sees only that control's copy.
      clipboard->setText(QStringLiteral("before"));
      w->setFocus();
      // Select-all then copy through the control's own shortcuts, as a person would.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
      QCOMPARE(clipboard->text(), Secret());
      QCOMPARE(IsMarkedSecret(clipboard->mimeData()), secret);
    }
    QCOMPARE(reports_, 0);
  }

  void primarySelectionFromAProtectedEditIsRefused() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only platforms with a primary selection can run this.
    if (!clipboard->supportsSelection()) QSKIP("this platform has no primary selection");
    Controls c;
    c.edit->SetMasked(false);
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    c.edit->setFocus();
    // Select by dragging across the text, as a person would.
    const int y = c.edit->height() / 2;
    // Dragging from x=2 to width-2 at mid-height selects the text, which makes the application the
    // owner of the selection.
    QTest::mousePress(c.edit, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(c.edit, QPoint(c.edit->width() - 2, y));
    QTest::mouseRelease(c.edit, Qt::LeftButton, {}, QPoint(c.edit->width() - 2, y));
    QVERIFY(c.edit->hasSelectedText());
    QVERIFY(clipboard->ownsSelection());
    const int before = reports_;
    QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    // Reading the selection returns nothing and adds at least one report.
    QVERIFY(reports_ > before);
  }
};

QTEST_MAIN(ProtectedControlsTest)
#include "protected_controls_test.moc"
