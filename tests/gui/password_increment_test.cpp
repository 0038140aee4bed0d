// The password increment (command 32816): the dialog's fields and its integer check,
// re-keying the open database and saving it, and what goes to the settings.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include "database/password_database.h"
#include "database/password_increment.h"
#include "dialogs/dlg_keyboard.h"
#include "dialogs/dlg_pw_inc.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "settings/settings.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// The result of KeyTextFromUtf8 is dereferenced directly, so callers here pass only fixed ASCII
// literals such as "Typed-pass".
SecureString Key(const char* typed) { return *KeyTextFromUtf8(typed); }

// An unreadable or missing file gives an empty array, so it compares equal to an empty file; the
// tests compare these bytes before and after a command to tell whether the database was written
// again.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the database file opens with this key text.
bool OpensWith(const QString& path, const SecureString& key) {
  // A fresh database object for each check, so the result depends on the file on disk and not on
  // the key held by the open window; 0 from Open counts as opened.
  PswDatabase db;
  return db.Open(QFile::encodeName(path).toStdString(), key) == 0;
}

// One reply to the increment dialog: the text typed into the increment edit, the wanted state of
// the save checkbox, and whether button 1 or button 2 is clicked; by default the setting is kept
// and the dialog confirmed.
struct Answer {
  QString increment;
  bool save = true;
  bool ok = true;
};

class Fixture {
 public:
  // Every test starts with a shown window, an open database created in the session's settings
  // folder with the key "Typed-pass", and increment 0.
  Fixture() {
    s.Show();
    path = s.SettingsDir() + QStringLiteral("/vault.psw");
    QCOMPARE(W().Document().Database().Create(QFile::encodeName(path).toStdString(), Key("Typed-pass")), 0);
  }

  CMainDlg& W() { return s.Window(); }

  // Runs the command, answering its dialog; `seen` receives the dialog when given.
  void Run(const Answer& answer, std::function<void(QDialog*)> seen = {}) {
    // The handler is registered before the command because the dialog runs modally inside
    // OnCommand; answer and seen are captured by value, and seen runs before any field is touched,
    // so it observes the dialog as it opened.
    OnNextModal([answer, seen](QDialog* d) {
      if (seen) seen(d);
      auto* edit = d->findChild<CEditPw*>(QStringLiteral("1093"));
      edit->SetText(answer.increment);
      auto* save = d->findChild<QCheckBox*>(QStringLiteral("1094"));
      // click toggles the box, so it is clicked only when its state differs from the wanted one.
      if (save->isChecked() != answer.save) save->click();
      ClickButton(d, answer.ok ? 1 : 2);
      if (d->isVisible()) d->reject();  // a refused entry leaves it open
    });
    W().OnCommand(command::kPasswordIncrement);
  }

  // StoredMz reads the enciphered "Mz" value, "" when absent; StoredMzShow gives -1 when "MzShow"
  // was never written, which lets a test tell "not written" from a stored 0.
  QString StoredMz() const { return QString::fromStdString(CSettings().ReadEncrypted(CSettings::kNormal, "Mz", "")); }
  int StoredMzShow() const { return CSettings().GetInt(CSettings::kNormal, "MzShow", -1); }

  MainWindowSession s;
  QString path;
};

}  // namespace

class PasswordIncrementTest : public QObject {
  Q_OBJECT

 private slots:
  // Installed once for the run, since the dialog's increment edit is a CEditPw.
  void initTestCase() { InstallControlProtection(); }

  void theDialogShowsTheCurrentFields() {
    Fixture f;
    bool masked = false, warning = false, saveTicked = true;
    QString text, title;
    // Types "0", unticks save and cancels; the callback records the fields before Run's handler
    // changes them.
    f.Run({QStringLiteral("0"), false, false}, [&](QDialog* d) {
      title = d->windowTitle();
      auto* edit = d->findChild<CEditPw*>(QStringLiteral("1093"));
      masked = edit->IsMasked();
      text = edit->Text();
      warning = d->findChild<QLabel*>(QStringLiteral("1096"))->isVisible();
      saveTicked = d->findChild<QCheckBox*>(QStringLiteral("1094"))->isChecked();
      // Unticking "隐藏" shows the number in clear.
      d->findChild<QCheckBox*>(QStringLiteral("1095"))->click();
      QVERIFY(!edit->IsMasked());
      QCOMPARE(edit->Text(), QStringLiteral("0"));
    });
    QCOMPARE(title, QStringLiteral("更改密码增量（正负整数）"));
    QVERIFY(masked);
    QCOMPARE(text, QStringLiteral("0"));
    // The label is shown only while a database is open, as the closed-database test below checks.
    QVERIFY(warning);  // a database is open
    QVERIFY(!saveTicked);
    // Cancel changes nothing, not even the settings.
    QCOMPARE(f.StoredMzShow(), -1);
  }

  // 0 -> 5 re-keys the file; 5 -> 0 brings back the typed password.
  void changingTheIncrementRekeysAndSaves() {
    Fixture f;
    const SecureString typed = Key("Typed-pass");
    // The default answer: save ticked and confirmed.
    f.Run({QStringLiteral("5")});
    QCOMPARE(f.W().Passwords().PasswordIncrement(), 5);
    // ApplyIncrement gives the expected key; the test checks both the key in memory and the key
    // the file now opens with.
    const SecureString shifted = ApplyIncrement(typed, 5);
    QVERIFY(f.W().Document().Database().KeyText() == shifted);
    QVERIFY(shifted != typed);
    // Opening with the shifted key but not the typed one shows the file was saved under the new
    // key.
    QVERIFY(OpensWith(f.path, shifted));
    QVERIFY(!OpensWith(f.path, typed));
    QCOMPARE(f.StoredMz(), QStringLiteral("5"));
    // MzShow is 1 because the save box was ticked.
    QCOMPARE(f.StoredMzShow(), 1);
    const QByteArray settings = FileBytes(f.s.SettingsFile());
    QVERIFY(settings.contains("Mz=") && !settings.contains("Mz=5"));  // enciphered

    // Going from 5 back to 0 restores the typed key, so each new increment is applied to the typed
    // text rather than on top of the previous shift.
    f.Run({QStringLiteral("0")});
    QCOMPARE(f.W().Passwords().PasswordIncrement(), 0);
    QVERIFY(f.W().Document().Database().KeyText() == typed);
    QVERIFY(OpensWith(f.path, typed));

    // -5 from 0 shifts the other way, and back again.
    f.Run({QStringLiteral(" -5 ")});
    // Blanks around " -5 " are accepted and the shift goes the other way from the typed key.
    QVERIFY(f.W().Document().Database().KeyText() == ApplyIncrement(typed, -5));
    f.Run({QStringLiteral("0")});
    QVERIFY(OpensWith(f.path, typed));
    // No message box appeared in any of the four runs.
    QVERIFY(f.s.Ui().messages.isEmpty());
  }

  // 255 leaves the key text as it is but still saves, since the increment changed;
  // an unchanged increment writes the settings and does not save.
  void wholeTurnsAndUnchangedIncrements() {
    Fixture f;
    const QByteArray before = FileBytes(f.path);
    // The increment changes from 0 to 255, so the file is written although the key text stays the
    // same.
    f.Run({QStringLiteral("255")});
    QCOMPARE(f.W().Passwords().PasswordIncrement(), 255);
    QVERIFY(f.W().Document().Database().KeyText() == Key("Typed-pass"));
    const QByteArray after255 = FileBytes(f.path);
    QVERIFY(after255 != before);  // written again, with fresh filler
    QVERIFY(OpensWith(f.path, Key("Typed-pass")));

    // The same increment again, with save unticked: the file stays byte for byte as it was, and
    // the settings get Mz "0" and MzShow 0.
    f.Run({QStringLiteral("255"), false});
    QCOMPARE(FileBytes(f.path), after255);
    QCOMPARE(f.StoredMz(), QStringLiteral("0"));  // not kept: 0, whatever the increment
    QCOMPARE(f.StoredMzShow(), 0);
  }

  void withoutADatabaseOnlyTheIncrementAndSettingsChange() {
    Fixture f;
    // Closing the database first, so the dialog has nothing to re-key.
    f.W().OnCommand(command::kFileClose);
    bool warning = true;
    f.Run({QStringLiteral("-7")},
          [&](QDialog* d) { warning = d->findChild<QLabel*>(QStringLiteral("1096"))->isVisible(); });
    QVERIFY(!warning);
    QCOMPARE(f.W().Passwords().PasswordIncrement(), -7);
    QCOMPARE(f.StoredMz(), QStringLiteral("-7"));
    QVERIFY(f.s.Ui().messages.isEmpty());
  }

  // Each row must be refused: letters, empty text, trailing characters, and 2147483648, one past
  // the largest signed 32-bit value.
  void textThatIsNoIntegerIsRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing text") << "5x";
    QTest::newRow("beyond 32 bits") << "2147483648";
  }
  void textThatIsNoIntegerIsRefused() {
    QFETCH(QString, typed);
    Fixture f;
    const QByteArray before = FileBytes(f.path);
    f.Run({typed});
    // Exactly one message, with id 61712 and the text shown; Run's handler then rejects the
    // still-open dialog.
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{61712});
    QCOMPARE(f.s.Ui().messages.front().text, QStringLiteral("请输入一个整数。"));
    // A refused entry leaves the increment at 0 and the file untouched.
    QCOMPARE(f.W().Passwords().PasswordIncrement(), 0);
    QCOMPARE(FileBytes(f.path), before);
  }

  // The dialog's edit is a target of the on-screen keyboard.
  void theKeyboardTypesIntoTheIncrement() {
    Fixture f;
    QString typed;
    f.Run({QStringLiteral("0"), false, false}, [&](QDialog* d) {
      auto* edit = d->findChild<CEditPw*>(QStringLiteral("1093"));
      // The dialog is activated and the edit focused before button 1053 is clicked; the next check
      // expects the keyboard to be visible after that click.
      QApplication::setActiveWindow(d);
      edit->setFocus(Qt::MouseFocusReason);
      edit->SetText(QString());
      ClickButton(d, 1053);
      QVERIFY(f.W().Passwords().Keyboard()->isVisible());
      // Keys are found by an object name equal to their id; only the first id group is scanned,
      // and the key labelled "7" is clicked.
      for (int id : CDlgKeyboard::KeyIds()[0]) {
        auto* key = f.W().Passwords().Keyboard()->findChild<CButtonPw*>(QString::number(id));
        if (key->Text() == QStringLiteral("7")) key->click();
      }
      typed = edit->Text();
    });
    QCOMPARE(typed, QStringLiteral("7"));
    // Once the dialog has closed, the keyboard is no longer visible.
    QVERIFY(!f.W().Passwords().Keyboard()->isVisible());
  }
};

QTEST_MAIN(PasswordIncrementTest)
#include "password_increment_test.moc"
