// The password entry dialog in its three forms: which fields each form shows, the
// checks and their order, the length limit, masking, the key texts it hands out,
// and its protected fields.

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "database/password_database.h"
#include "dialogs/dlg_password.h"
#include "modal.h"
#include "password_dialog.h"
#include "own_access.h"
#include "protected_controls.h"
#include "resource_set.h"
#include "scripted_ui_services.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Every control id the dialog is searched for by object name. eachFormShowsItsFields expects each
// of them to exist in all three forms and checks its visibility against the form's list, so an id
// added here must exist in every form.
constexpr int kAllControls[] = {1033, 1032, 1029, 1027, 1031, 1030, 1028, 1052, 1053, 1, 2, 1026, 1096};

// Unwraps the converted key text so it can be compared with Password() and OldPassword(). Only
// literals expected to convert are passed here.
SecureString Key(const char* utf8) { return *KeyTextFromUtf8(utf8); }

// A dialog of one form, run modally as its callers run it; `test` drives it.
class Run {
 public:
  // resources and ui are declared before dialog, so they are built first and already exist when
  // the initializer hands them to CDlgPassword. Reordering the fields would change that.
  explicit Run(CDlgPassword::Form form, const QString& caption = QStringLiteral("caption"))
      : resources(ResourceSet::BuiltIn()), dialog(std::make_unique<CDlgPassword>(resources, ui, form, caption)) {}

  // A failed check inside `test` leaves the dialog open; it is cancelled then.
  int Exec(std::function<void(QDialog*)> test) {
    // The callback is registered before exec() enters the modal loop, so `test` gets the dialog
    // while exec() is still blocking.
    OnNextModal([test = std::move(test)](QDialog* d) {
      test(d);
      // A test that closes the dialog itself with its own click skips this branch, and exec()
      // returns the result of that click.
      if (d->isVisible()) d->reject();
    });
    // Returns the dialog's result code as an int, which the tests compare with
    // int(QDialog::Accepted) or int(QDialog::Rejected).
    return dialog->exec();
  }

  // The object name is the decimal id. The result is null when no QLineEdit has that name.
  QLineEdit* Edit(int id) const { return dialog->findChild<QLineEdit*>(QString::number(id)); }

  ResourceSet resources;
  ScriptedUiServices ui;
  std::unique_ptr<CDlgPassword> dialog;
};

}  // namespace

class PasswordDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test function, so the protection is in place before any dialog here
  // is built.
  void initTestCase() { InstallControlProtection(); }

  // Each row gives the ids visible in that form and the id that starts with focus. The change form
  // shows everything but 1026 and 1096 and starts in 1032; the other two start in 1027.
  void eachFormShowsItsFields_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<int>("focus");
    QTest::newRow("plain") << 0 << QList<int>{1029, 1027, 1028, 1053, 1, 2} << 1027;
    QTest::newRow("new password") << 1 << QList<int>{1029, 1027, 1031, 1030, 1028, 1052, 1053, 1, 2} << 1027;
    QTest::newRow("change") << 2 << QList<int>{1033, 1032, 1029, 1027, 1031, 1030, 1028, 1052, 1053, 1, 2} << 1032;
  }
  void eachFormShowsItsFields() {
    QFETCH(int, form);
    QFETCH(QList<int>, shown);
    QFETCH(int, focus);
    // The non-ASCII caption must come back unchanged as the window title.
    Run run(static_cast<CDlgPassword::Form>(form), QStringLiteral("请输入文件的密码"));
    run.Exec([&](QDialog* d) {
      QCOMPARE(d->objectName(), QStringLiteral("129"));
      QCOMPARE(d->windowTitle(), QStringLiteral("请输入文件的密码"));
      // Visibility is asserted for hidden ids too. A form that shows an extra field fails just as
      // one that hides a needed field does.
      for (int id : kAllControls) {
        QWidget* control = d->findChild<QWidget*>(QString::number(id));
        QVERIFY2(control != nullptr, qPrintable(QString::number(id)));
        QVERIFY2(control->isVisible() == shown.contains(id), qPrintable(QString::number(id)));
      }
      QCOMPARE(QApplication::focusWidget(), d->findChild<QWidget*>(QString::number(focus)));
      // All three masked edits exist in every form, even where hidden, and start masked because
      // the box 1028 starts checked.
      for (int id : {1032, 1027, 1030}) {
        QVERIFY(qobject_cast<CEditPw*>(run.Edit(id)) != nullptr);
        QVERIFY(static_cast<CEditPw*>(run.Edit(id))->IsMasked());
      }
      QVERIFY(d->findChild<QCheckBox*>(QStringLiteral("1028"))->isChecked());
      QVERIFY(d->findChild<QPushButton*>(QStringLiteral("1"))->isDefault());
      // Closing here means Run::Exec finds the dialog hidden and does not reject it a second time.
      ClickButton(d, 2);
    });
  }

  void withoutACaptionTheTitleAsksForThePassword() {
    Run run(CDlgPassword::kPlain, QString());
    // With an empty caption the title is resource string 10000, the same id refusalsInTheirOrder
    // expects for an empty new password.
    QCOMPARE(run.dialog->windowTitle(), run.resources.String(10000));
  }

  void theIncrementWarningShowsOnlyWhenAsked() {
    Run run(CDlgPassword::kPlain);
    // The warning is set before Exec. Label 1096 then shows in place of 1026, and both are hidden
    // in the default forms.
    run.dialog->SetIncrementWarning(true);
    run.Exec([&](QDialog* d) {
      QVERIFY(d->findChild<QLabel*>(QStringLiteral("1096"))->isVisible());
      QVERIFY(!d->findChild<QLabel*>(QStringLiteral("1026"))->isVisible());
      ClickButton(d, 2);
    });
  }

  // Each refusal shows its message, keeps the dialog open and puts the focus in the
  // field to mend; the old password is checked before the new one is looked at.
  void refusalsInTheirOrder() {
    Run run(CDlgPassword::kChange);
    run.dialog->SetExpectedOldPassword(Key("旧的old"));
    const int result = run.Exec([&](QDialog* d) {
      // Types all three fields, then clears earlier messages so that exactly one message can be
      // asserted for this click. It expects the dialog still open and focus in `focus`.
      const auto attempt = [&](const QString& old, const QString& password, const QString& verify, int message,
                               int focus) {
        TypeInto(d, 1032, old);
        TypeInto(d, 1027, password);
        TypeInto(d, 1030, verify);
        run.ui.messages.clear();
        ClickButton(d, 1);
        QVERIFY(d->isVisible());
        QCOMPARE(run.ui.MessageIds(), QList<int>{message});
        QCOMPARE(run.ui.messages.front().text, run.resources.String(message));
        QCOMPARE(QApplication::focusWidget(), run.Edit(focus));
      };
      // Only 10013 is reported even though the new field is also empty and the verification
      // mismatched, so checking stops at the first refusal.
      attempt("旧的ole", "", "x", 10013, 1032);  // wrong old, new empty and unverified
      // The old password now matches and the verification is also empty, so emptiness alone
      // explains 10000, with focus in 1027.
      attempt("旧的old", "", "", 10000, 1027);
      // "new-one" and "new-onf" differ only in the last character. That gives 10009, with focus in
      // the verification field 1030.
      attempt("旧的old", "new-one", "new-onf", 10009, 1030);
      // Only 1030 is retyped. The accepting click relies on 1032 and 1027 still holding what the
      // last attempt typed.
      TypeInto(d, 1030, "new-one");
      run.ui.messages.clear();
      ClickButton(d, 1);
      QVERIFY(run.ui.messages.isEmpty());
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // After acceptance both outputs hold the key texts of the last values typed.
    QCOMPARE(run.dialog->Password(), Key("new-one"));
    QCOMPARE(run.dialog->OldPassword(), Key("旧的old"));
  }

  void plainAndNewFormsRefuse_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("verify");
    QTest::addColumn<int>("message");
    // The plain form refuses an empty password with the same 10000 as the new-password form.
    QTest::newRow("plain, empty") << 0 << ""
                                  << "" << 10000;
    QTest::newRow("new, empty") << 1 << ""
                                << "" << 10000;
    // An equal-length verification differing only in the case of its last character, and a
    // verification that is the password plus one character, both give 10009.
    QTest::newRow("new, one character differs") << 1 << "abcdef"
                                                << "abcdeF" << 10009;
    QTest::newRow("new, verification longer") << 1 << "abc"
                                              << "abcd" << 10009;
  }
  void plainAndNewFormsRefuse() {
    QFETCH(int, form);
    QFETCH(QString, password);
    QFETCH(QString, verify);
    QFETCH(int, message);
    Run run(static_cast<CDlgPassword::Form>(form));
    bool stayedOpen = false;
    run.Exec([&](QDialog* d) {
      TypeInto(d, 1027, password);
      TypeInto(d, 1030, verify);
      ClickButton(d, 1);
      // Recorded before Cancel, because the dialog is closed by the time Exec returns whatever
      // happened.
      stayedOpen = d->isVisible();
      ClickButton(d, 2);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(run.ui.MessageIds(), QList<int>{message});
    // A refused OK followed by Cancel leaves no password behind.
    QVERIFY(run.dialog->Password().empty());
  }

  // Passwords become key texts as quillet-cli makes them: code-page bytes.
  void typedPasswordsBecomeCodePageKeyTexts() {
    Run run(CDlgPassword::kNewPassword);
    const int result = run.Exec(AnswerPassword(QStringLiteral("密码Ab1")));
    QCOMPARE(result, int(QDialog::Accepted));
    // Seven typed characters become seven bytes: two bytes for each of the two Chinese characters,
    // then "Ab1" as itself.
    QCOMPARE(run.dialog->Password(), SecureString("\xC3\xDC\xC2\xEB"
                                                  "Ab1"));
    QVERIFY(run.ui.messages.isEmpty());
  }

  void cancelChecksNothing() {
    Run run(CDlgPassword::kChange);
    // An expected old password is set and a wrong one typed, so any check run on Cancel would show
    // 10013. The test expects no message at all.
    run.dialog->SetExpectedOldPassword(Key("old"));
    const int result = run.Exec([](QDialog* d) {
      TypeInto(d, 1032, "wrong");
      ClickButton(d, 2);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(run.ui.messages.isEmpty());
    // Cancel leaves both outputs empty even though text was typed into 1032.
    QVERIFY(run.dialog->Password().empty() && run.dialog->OldPassword().empty());
  }

  // The key is made from 32 bytes of the code page: the password and old-password
  // fields take no more than fits there (a Chinese character counts two, a character
  // outside GBK four), so nothing typed is silently left out of the key.
  void noMoreThan32CodePageBytesCanBeTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken");
    const QString mi(QChar(0x5BC6));                              // 密: two bytes
    const QString outsideGbk = QString::fromUcs4(U"\U00020000");  // four bytes
    // 40 ASCII characters at one byte each, so the first 32 are taken.
    QTest::newRow("ASCII") << QString(40, QLatin1Char('x')) << QString(32, QLatin1Char('x'));
    // 20 characters at two bytes are 40 bytes; 16 of them fill exactly 32.
    QTest::newRow("Chinese") << mi.repeated(20) << mi.repeated(16);
    // "a" takes 1 byte and 15 Chinese characters take 30, 31 in all. A 16th would need 33, so one
    // byte stays unused rather than half a character being taken.
    QTest::newRow("one byte left over") << QStringLiteral("a") + mi.repeated(20)
                                        << QStringLiteral("a") + mi.repeated(15);
    // "abc" is 3 bytes and 7 four-byte characters make 31. An eighth would need 35.
    QTest::newRow("four-byte characters")
        << QStringLiteral("abc") + outsideGbk.repeated(8) << QStringLiteral("abc") + outsideGbk.repeated(7);
  }
  void noMoreThan32CodePageBytesCanBeTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    // The change form is used because it is the only one where both 1032 and 1027 are shown.
    Run run(CDlgPassword::kChange);
    run.Exec([&](QDialog* d) {
      TypeInto(d, 1032, typed);
      TypeInto(d, 1027, typed);
      QCOMPARE(static_cast<CEditPw*>(run.Edit(1032))->Text(), taken);
      QCOMPARE(static_cast<CEditPw*>(run.Edit(1027))->Text(), taken);
      ClickButton(d, 2);
    });
  }

  void theHideBoxUnmasksAndMasksTheFieldsOfTheForm_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QList<int>>("toggled");
    // Each row lists the fields shown in that form. Fields not listed must stay masked.
    QTest::newRow("plain") << 0 << QList<int>{1027};
    QTest::newRow("new password") << 1 << QList<int>{1027, 1030};
    QTest::newRow("change") << 2 << QList<int>{1032, 1027, 1030};
  }
  void theHideBoxUnmasksAndMasksTheFieldsOfTheForm() {
    QFETCH(int, form);
    QFETCH(QList<int>, toggled);
    Run run(static_cast<CDlgPassword::Form>(form));
    run.Exec([&](QDialog* d) {
      // A distinct text per field, such as "t1027", catches a toggle that clears or swaps
      // contents.
      for (int id : toggled) TypeInto(d, id, QStringLiteral("t%1").arg(id));
      auto* hide = d->findChild<QCheckBox*>(QStringLiteral("1028"));
      // The box starts checked, so the first click unchecks and unmasks, and the second checks and
      // masks again.
      for (bool masked : {false, true}) {
        hide->click();
        QCOMPARE(hide->isChecked(), masked);
        for (int id : {1032, 1027, 1030}) {
          auto* edit = static_cast<CEditPw*>(run.Edit(id));
          // Fields outside the form stay masked through both clicks.
          QCOMPARE(edit->IsMasked(), toggled.contains(id) ? masked : true);
          if (toggled.contains(id)) QCOMPARE(edit->Text(), QStringLiteral("t%1").arg(id));
        }
      }
      ClickButton(d, 2);
    });
  }

  // Where a new password is chosen, its estimated strength shows under the
  // verification field as it is typed; the open form shows none.
  void theStrengthLineFollowsTheNewPassword_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");
    // An empty password and a common word both rate "弱", and a random 16-character mix rates "强".
    // The form 0 row's empty word is never used because that case returns early.
    QTest::newRow("new, empty") << 1 << ""
                                << "弱";
    QTest::newRow("new, common word") << 1 << "password"
                                      << "弱";
    QTest::newRow("new, generated") << 1 << "Zq7mW2xKpL9vR4kT"
                                    << "强";
    QTest::newRow("change, generated") << 2 << "Zq7mW2xKpL9vR4kT"
                                       << "强";
    QTest::newRow("open") << 0 << "password"
                          << "";
  }
  void theStrengthLineFollowsTheNewPassword() {
    QFETCH(int, form);
    QFETCH(QString, typed);
    QFETCH(QString, word);
    Run run(static_cast<CDlgPassword::Form>(form));
    int refused = 0;
    // Counts reports made while the line reads the password; refused must stay 0. The previous
    // reporter is restored afterwards.
    const IntrusionReporter previous = SetIntrusionReporter([&] { ++refused; });
    run.Exec([&](QDialog* d) {
      auto* line = d->findChild<QLabel*>(QStringLiteral("1097"));
      TypeInto(d, 1027, typed);
      QCOMPARE(line->isVisible(), form != 0);
      // The early return leaves the dialog open for Run::Exec to reject.
      if (form == 0) return;
      const QRect verify = run.Edit(1030)->geometry();
      // The line must sit at or below the bottom of the verification field and overlap none of
      // 1028, 1052 and 1053.
      QVERIFY(line->geometry().top() >= verify.bottom());
      for (int id : {1028, 1052, 1053}) {
        QVERIFY(!line->geometry().intersects(d->findChild<QWidget*>(QString::number(id))->geometry()));
      }
      QVERIFY2(line->text().startsWith(QStringLiteral("强度：%1（").arg(word)), qPrintable(line->text()));
      QVERIFY2(line->text().endsWith(QStringLiteral(" 位）")), qPrintable(line->text()));
      // An empty typed text would always be contained, so for that row the check becomes "no line
      // break" instead.
      QVERIFY(!line->text().contains(typed.isEmpty() ? QStringLiteral("\n") : typed));
    });
    // The reporter is restored before QCOMPARE. A failing compare would otherwise leave installed
    // a lambda that refers to the local `refused`.
    SetIntrusionReporter(previous);
    QCOMPARE(refused, 0);
  }

  void otherProgramsCannotReadTheFields() {
    Run run(CDlgPassword::kChange);
    run.Exec([&](QDialog* d) {
      for (int id : {1032, 1027, 1030}) {
        TypeInto(d, id, "s3cret");
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(run.Edit(id));
        // Accessibility queries get an empty value and an empty text range.
        QCOMPARE(access->text(QAccessible::Value), QString());
        QCOMPARE(access->textInterface()->text(0, 6), QString());
        // Writing through accessibility must leave the typed text unchanged.
        access->setText(QAccessible::Value, QStringLiteral("x"));
        QCOMPARE(static_cast<CEditPw*>(run.Edit(id))->Text(), QStringLiteral("s3cret"));
      }
      ClickButton(d, 2);
    });
  }
};

// Creates the QApplication that the widgets need and runs the private slots as tests.
QTEST_MAIN(PasswordDialogTest)
#include "password_dialog_test.moc"
