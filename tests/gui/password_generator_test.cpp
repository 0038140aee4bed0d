// The password generator: its first opening, the classes and the length it keeps
// to, "每类至少一个", the arrows' stepping, the clipboard, "使用" from the dialogs that
// open it, and which way of closing keeps the options.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "clipboard.h"
#include "dialogs/dlg_account.h"
#include "dialogs/dlg_password.h"
#include "dialogs/dlg_pw_create.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "protected_controls.h"
#include "resource_set.h"
#include "scripted_ui_services.h"
#include "settings/settings.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr char kDigits[] = "0123456789";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The 32 ASCII punctuation characters. Space is not among them, and generated passwords are also
// checked for spaces directly.
constexpr char kOther[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Compares QChar by QChar. Empty text counts as matching.
bool AllFrom(const QString& text, const QString& allowed) {
  for (const QChar c : text) {
    if (!allowed.contains(c)) return false;
  }
  return true;
}

// A generator dialog on a settings folder of its own, shown as its command shows it.
class Generator {
 public:
  // `settings` runs first, with the folder in place.
  explicit Generator(const std::function<void()>& settings = {}) {
    // The variable is set before the settings callback and the dialog are created, so both use
    // this temporary folder.
    qputenv("QUILLET_SETTINGS_DIR", dir.path().toLocal8Bit());
    if (settings) settings();
    // Built after `settings` runs, so the dialog starts from whatever the callback stored.
    dialog = std::make_unique<CDlgPwCreate>(resources, ui);
    dialog->show();
  }
  // The dialog is destroyed while the variable still points at this folder, so anything written on
  // destruction lands here.
  ~Generator() {
    dialog.reset();
    qunsetenv("QUILLET_SETTINGS_DIR");
  }

  template <class W>
  W* Control(int id) const {
    return dialog->findChild<W*>(QString::number(id));
  }
  CEditPw* Password() const { return Control<CEditPw>(CDlgPwCreate::kPassword); }
  QLineEdit* Length() const { return Control<QLineEdit>(CDlgPwCreate::kLength); }
  QCheckBox* Box(int id) const { return Control<QCheckBox>(id); }
  void Click(int id) const { Control<QPushButton>(id)->click(); }
  // The arrows are the tool buttons named "up" and "down" inside the kUpDown control.
  QToolButton* Arrow(const char* name) const {
    return Control<QWidget>(CDlgPwCreate::kUpDown)->findChild<QToolButton*>(QLatin1String(name));
  }
  // Returns empty when vexil.ini was never written, which the tests read as nothing having been
  // saved.
  QByteArray SettingsFile() const {
    QFile file(dir.filePath(QStringLiteral("vexil.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Declared first, so the folder exists before the constructor body puts its path in the
  // environment.
  QTemporaryDir dir;
  ResourceSet resources = ResourceSet::BuiltIn();
  ScriptedUiServices ui;
  std::unique_ptr<CDlgPwCreate> dialog;
};

}  // namespace

class PasswordGeneratorTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallControlProtection(); }

  // No settings file exists, so these are the defaults: digits, lowercase and uppercase ticked,
  // other and hide not ticked, length 16, and a password already made on opening.
  void firstOpeningWithoutSettings() {
    Generator g;
    QCOMPARE(g.dialog->objectName(), QStringLiteral("133"));
    QCOMPARE(g.dialog->windowTitle(), QStringLiteral("构造密码"));
    QVERIFY(g.Box(CDlgPwCreate::kDigits)->isChecked());
    QVERIFY(g.Box(CDlgPwCreate::kLowercase)->isChecked());
    QVERIFY(g.Box(CDlgPwCreate::kUppercase)->isChecked());
    QVERIFY(!g.Box(CDlgPwCreate::kOther)->isChecked());
    QVERIFY(!g.Box(CDlgPwCreate::kHide)->isChecked());
    QCOMPARE(g.Length()->text(), QStringLiteral("16"));
    const QString password = g.Password()->Text();
    QCOMPARE(password.size(), 16);
    QVERIFY2(AllFrom(password, QLatin1String(kDigits) + QLatin1String(kLetters)), qPrintable(password));
    QVERIFY(!g.Password()->IsMasked());
    QVERIFY(g.ui.messages.isEmpty());
  }

  // "构造" with the boxes ticked and the length typed: the length is clamped and shown,
  // and the password keeps to the classes.
  void generateKeepsToClassesAndClampsTheLength_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("allowed");
    const QList<int> letters{CDlgPwCreate::kLowercase, CDlgPwCreate::kUppercase};
    // Out-of-range lengths are rewritten in the edit when generating: 0 and empty become 1, 99
    // becomes 32.
    QTest::newRow("only other, 32") << QList<int>{CDlgPwCreate::kOther} << "32"
                                    << "32" << kOther;
    QTest::newRow("digits, 0 becomes 1") << QList<int>{CDlgPwCreate::kDigits} << "0"
                                         << "1" << kDigits;
    QTest::newRow("letters, 99 becomes 32") << letters << "99"
                                            << "32" << kLetters;
    QTest::newRow("letters, empty becomes 1") << letters << ""
                                              << "1" << kLetters;
    QTest::newRow("digits and other, 7") << QList<int>{CDlgPwCreate::kDigits, CDlgPwCreate::kOther} << "7"
                                         << "7" << QString(QLatin1String(kDigits) + QLatin1String(kOther));
  }
  void generateKeepsToClassesAndClampsTheLength() {
    QFETCH(QList<int>, ticked);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, allowed);
    Generator g;
    for (int id : {CDlgPwCreate::kDigits, CDlgPwCreate::kLowercase, CDlgPwCreate::kUppercase, CDlgPwCreate::kOther}) {
      g.Box(id)->setChecked(ticked.contains(id));
    }
    g.Length()->setText(typed);
    // Twenty rounds give a character from an unticked class more chances to show up than a single
    // password would.
    for (int round = 0; round < 20; ++round) {
      g.Click(CDlgPwCreate::kGenerate);
      QCOMPARE(g.Length()->text(), shown);
      const QString password = g.Password()->Text();
      QCOMPARE(password.size(), shown.toInt());
      QVERIFY2(AllFrom(password, allowed), qPrintable(password));
      QVERIFY(!password.contains(QLatin1Char(' ')));
    }
    QVERIFY(g.ui.messages.isEmpty());
  }

  void noClassTickedShowsNothingUntilGenerateIsPressed() {
    // The three classes ticked by default are switched off, and other is off by default, so no
    // class remains. 99 is stored as is.
    Generator g([] {
      CSettings s;
      s.SetNum(0);
      s.SetLowercase(0);
      s.SetUppercase(0);
      s.SetLength(99);
    });
    QCOMPARE(g.Password()->Text(), QString());
    QCOMPARE(g.Length()->text(), QStringLiteral("99"));  // clamped only when a password is made
    QVERIFY(g.ui.messages.isEmpty());
    g.Click(CDlgPwCreate::kGenerate);
    // Generating with no class ticked shows 10025 and still leaves the password empty.
    QCOMPARE(g.ui.MessageIds(), QList<int>{10025});
    QCOMPARE(g.ui.messages.front().text, QStringLiteral("至少要选择一个字符类型！"));
    QCOMPARE(g.Password()->Text(), QString());
  }

  // The up arrow reports -1 and lengthens, the down arrow +1 and shortens; the ends
  // hold, and the password is not remade. The arrow keys in the edit do the same.
  void arrowsStepTheLength_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("expected");
    // The ends hold: 32 up stays 32 and 1 down stays 1. 99 down lands on 32 rather than 98, and
    // empty up gives 1.
    QTest::newRow("up at 32") << "32" << true << "32";
    QTest::newRow("down at 1") << "1" << false << "1";
    QTest::newRow("up at 16") << "16" << true << "17";
    QTest::newRow("down at 16") << "16" << false << "15";
    QTest::newRow("up at 1") << "1" << true << "2";
    QTest::newRow("down at 99") << "99" << false << "32";
    QTest::newRow("up from empty") << "" << true << "1";
  }
  void arrowsStepTheLength() {
    QFETCH(QString, start);
    QFETCH(bool, up);
    QFETCH(QString, expected);
    Generator g;
    const QString password = g.Password()->Text();
    g.Length()->setText(start);
    g.Arrow(up ? "up" : "down")->click();
    QCOMPARE(g.Length()->text(), expected);
    // The start is set again so the key press starts from the same text as the arrow click.
    g.Length()->setText(start);
    QTest::keyClick(g.Length(), up ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(g.Length()->text(), expected);
    // Neither stepping path remakes the password.
    QCOMPARE(g.Password()->Text(), password);
  }

  void hideMasksWithoutChangingThePassword() {
    Generator g;
    const QString password = g.Password()->Text();
    g.Box(CDlgPwCreate::kHide)->click();
    QVERIFY(g.Password()->IsMasked());
    QCOMPARE(g.Password()->Text(), password);
    g.Box(CDlgPwCreate::kHide)->click();
    QVERIFY(!g.Password()->IsMasked());
    QCOMPARE(g.Password()->Text(), password);
  }

  void copyPutsThePasswordOnTheClipboard() {
    Generator g;
    // Cleared first so the compare cannot pass on leftover clipboard text.
    QApplication::clipboard()->clear();
    g.Click(CDlgPwCreate::kCopy);
    QCOMPARE(QApplication::clipboard()->text(), g.Password()->Text());
    QVERIFY(g.dialog->isVisible());
    // With the password field emptied, copy still runs and leaves the clipboard empty.
    g.Password()->SetText(QString());
    g.Click(CDlgPwCreate::kCopy);
    QCOMPARE(QApplication::clipboard()->text(), QString());
  }

  // Esc and the close box keep nothing; "关闭" and "复制及关闭" keep the options, unless
  // the length is no integer in 1 ... 32, which is said once and keeps the dialog open.
  void onlyClosingButtonsKeepTheOptions_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Esc") << "esc"
                         << "20" << QList<int>{} << false;
    QTest::newRow("close box") << "close box"
                               << "20" << QList<int>{} << false;
    QTest::newRow("关闭") << "close"
                          << "20" << QList<int>{} << true;
    QTest::newRow("复制及关闭") << "copy and close"
                                << "20" << QList<int>{} << true;
    QTest::newRow("关闭 with 0") << "close"
                                 << "0" << QList<int>{61714} << false;
    QTest::newRow("复制及关闭 with 33") << "copy and close"
                                        << "33" << QList<int>{61714} << false;
    QTest::newRow("关闭 with nothing") << "close"
                                       << "" << QList<int>{61712} << false;
  }
  void onlyClosingButtonsKeepTheOptions() {
    QFETCH(QString, how);
    QFETCH(QString, length);
    QFETCH(QList<int>, messages);
    QFETCH(bool, saved);
    Generator g;
    // Hide turns on, digits off and other on, while lowercase and uppercase stay on. That gives
    // the saved 1, 0, 1, 1, 1 checked below.
    g.Box(CDlgPwCreate::kHide)->click();
    g.Box(CDlgPwCreate::kDigits)->click();
    g.Box(CDlgPwCreate::kOther)->click();
    g.Length()->setText(length);
    QApplication::clipboard()->clear();
    const QString password = g.Password()->Text();

    if (how == QLatin1String("esc")) {
      QTest::keyClick(g.dialog.get(), Qt::Key_Escape);
    } else if (how == QLatin1String("close box")) {
      g.dialog->close();
    } else {
      g.Click(how == QLatin1String("close") ? CDlgPwCreate::kClose : CDlgPwCreate::kCopyAndClose);
    }

    QCOMPARE(g.ui.MessageIds(), messages);
    // Only 61714's text is compared. The empty-length case is checked by its id 61712 alone.
    if (!messages.isEmpty() && messages.front() == 61714) {
      QCOMPARE(g.ui.messages.front().text, QStringLiteral("请输入一个在 1 和 32 之间的整数。"));
    }
    // The dialog stays visible exactly when a message was shown.
    QCOMPARE(g.dialog->isVisible(), !messages.isEmpty());
    if (how == QLatin1String("copy and close")) QCOMPARE(QApplication::clipboard()->text(), password);
    const CSettings settings;
    if (saved) {
      QCOMPARE(settings.GetHide(), 1);
      QCOMPARE(settings.GetNum(), 0);
      QCOMPARE(settings.GetLowercase(), 1);
      QCOMPARE(settings.GetUppercase(), 1);
      QCOMPARE(settings.GetOther(), 1);
      QCOMPARE(settings.GetLength(), 20);
    } else {
      // The file contents are printed on failure. The absence of "PwCreate" in the file means the
      // options were not saved.
      QVERIFY2(!g.SettingsFile().contains("PwCreate"), g.SettingsFile().constData());
    }
  }

  // "每类至少一个" starts ticked; ticked, every password as long as the number of
  // classes holds each of them; unticked and closed, the next opening starts without it.
  void eachClassIsTickedHeldAndKept() {
    {
      Generator g;
      QCheckBox* each = g.Box(CDlgPwCreate::kEachClass);
      QVERIFY(each != nullptr && each->isChecked());
      QCOMPARE(each->text(), QStringLiteral("每类至少一个"));
      g.Box(CDlgPwCreate::kOther)->setChecked(true);
      g.Length()->setText(QStringLiteral("4"));
      // With four classes and length 4, each password must hold exactly one character of each
      // class. 200 rounds make a missed class likely to show.
      for (int round = 0; round < 200; ++round) {
        g.Click(CDlgPwCreate::kGenerate);
        const QString password = g.Password()->Text();
        for (const char* cls : {kDigits, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kOther}) {
          QVERIFY2(
              std::any_of(password.begin(), password.end(), [&](QChar c) { return QLatin1String(cls).contains(c); }),
              qPrintable(password + " lacks one of " + cls));
        }
      }
      each->click();
      g.Click(CDlgPwCreate::kClose);
      // The unticked box is written as EachClass=0 on "关闭".
      QVERIFY(g.SettingsFile().contains("EachClass=0"));
      // The callback runs inside next's constructor, after next.dir exists and the environment
      // points at it, and copies the saved file into it.
      Generator next([&] { QFile::copy(g.dir.filePath("vexil.ini"), next.dir.filePath("vexil.ini")); });
      QVERIFY(!next.Box(CDlgPwCreate::kEachClass)->isChecked());
    }
    // The block has ended, so both earlier generators are destroyed and the variable is unset
    // before this one is built.
    Generator g;
    QVERIFY(g.Control<QPushButton>(CDlgPwCreate::kUse) == nullptr);  // opened from the menu: nothing to fill
  }

  // Opened from the account dialog or the password dialog, "使用" puts the password
  // into the field it was opened for (a new password and its verification) and closes
  // the generator, keeping its options; the menu's generator has no "使用".
  void useFillsTheFieldsTheGeneratorWasOpenedFor() {
    MainWindowSession s;
    s.Show();
    // Shows the dialog, scripts the generator that its generate button opens, then checks that the
    // fields listed in fieldIds hold the password "使用" took.
    const auto run = [&](QDialog* dialog, int generateId, const QList<int>& fieldIds) {
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QString generated;
      bool generatorClosed = false;
      OnNextModal([&](QDialog* generator) {
        auto* use = generator->findChild<QPushButton*>(QString::number(CDlgPwCreate::kUse));
        QVERIFY(use != nullptr && use->isDefault());
        QCOMPARE(use->text(), QStringLiteral("使用"));
        QVERIFY(use->geometry().bottom() < generator->height());
        generated = generator->findChild<CEditPw*>(QString::number(CDlgPwCreate::kPassword))->Text();
        use->click();
        // Checked right after the click, inside the callback, while the generator object still
        // exists.
        generatorClosed = !generator->isVisible() && generator->result() == QDialog::Accepted;
      });
      dialog->findChild<QPushButton*>(QString::number(generateId))->click();
      // The generator closes inside the modal loop the click started, so the flag is polled until
      // set.
      QTRY_VERIFY(generatorClosed);
      QCOMPARE(generated.size(), 16);
      for (const int id : fieldIds) QCOMPARE(dialog->findChild<CEditPw*>(QString::number(id))->Text(), generated);
      QVERIFY(dialog->isVisible());
      delete dialog;
    };
    AccountTexts initial;
    initial.name = "bank";
    initial.password = "old";
    run(new CDlgAccount(s.Resources(), s.Ui(), {}, {}, initial, &s.Window()), CDlgAccount::kGenerate,
        {CDlgAccount::kPassword});
    run(new CDlgPassword(s.Resources(), s.Ui(), CDlgPassword::kNewPassword, {}, &s.Window()), CDlgPassword::kGenerate,
        {CDlgPassword::kPassword, CDlgPassword::kVerify});
    // EachClass is still its default 1 after the two "使用" closes.
    QCOMPARE(CSettings().GetEachClass(), 1);  // the options were kept

    bool withoutUse = false;
    OnNextModal([&](QDialog* generator) {
      withoutUse = generator->findChild<QPushButton*>(QString::number(CDlgPwCreate::kUse)) == nullptr;
      generator->reject();
    });
    // The menu command opens the generator with no "使用" button, and the callback rejects it.
    s.Window().OnCommand(command::kPasswordGenerator);
    QVERIFY(withoutUse);
  }

  // The kept options are what the next opening starts with.
  void keptOptionsOpenTheNextGenerator() {
    // Uses a folder of its own rather than Generator's, so the settings are written before any
    // dialog exists.
    QTemporaryDir dir;
    qputenv("QUILLET_SETTINGS_DIR", dir.path().toLocal8Bit());
    {
      CSettings s;
      s.SetHide(1);
      s.SetNum(1);
      s.SetLowercase(0);
      s.SetUppercase(0);
      s.SetOther(0);
      s.SetLength(5);
    }
    ResourceSet resources = ResourceSet::BuiltIn();
    ScriptedUiServices ui;
    CDlgPwCreate dialog(resources, ui);
    const auto* password = dialog.findChild<CEditPw*>(QStringLiteral("1019"));
    QVERIFY(password->IsMasked());
    // Length 5 and digits only, as stored, and masked because hide was 1.
    QCOMPARE(password->Text().size(), 5);
    QVERIFY(AllFrom(password->Text(), QLatin1String(kDigits)));
    qunsetenv("QUILLET_SETTINGS_DIR");
  }
};

QTEST_MAIN(PasswordGeneratorTest)
#include "password_generator_test.moc"
