// Secrets once the person looks away: every secret copy of the window leaves the
// clipboard after the set delay (while it is still ours), when the database closes
// and when the program ends; the lock closes the database without writing it and
// asks for its password at the next open; the idle and desktop locks; and the "显示"
// items that set them.

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <memory>

#include "app/string_ids.h"
#include "clipboard.h"
#include "database/password_database.h"
#include "dialogs/database_password_prompt.h"
#include "dialogs/dlg_pw_create.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/lock_commands.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "tools/dlg_file_crypt.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

QString OnClipboard() { return QGuiApplication::clipboard()->text(); }

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A started window on a database file holding "Web" with "mail" (password "s3cret!"),
// its settings prepared by `settings` before the start.
class Fixture {
 public:
  explicit Fixture(std::function<void()> settings = {})
      : s(MainWindowSession::Options{.prepareSettings = std::move(settings)}) {
    {
      PswDatabase db;
      QCOMPARE(db.Create(path.toStdString(), SecureString("pw")), 0);
      const CategoryRecord* web = db.AddCategory("Web").record;
      db.AddAccount(*web, Texts("mail", "me", "s3cret!", "https://mail.example", "r"));
    }
    s.Show();
    QVERIFY(W().Files().LoadDatabase(path.toStdString(), SecureString("pw")));
    auto* tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    tree->topLevelItem(0)->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    QCOMPARE(s.Control<CEditPw>(CMainDlg::kPasswordEdit)->Text(), QStringLiteral("s3cret!"));
  }

  CMainDlg& W() { return s.Window(); }
  void CopyPassword() { s.Control<QPushButton>(CMainDlg::kPasswordCopy)->click(); }
  QString Note(int seconds) { return s.Resources().String(string_id::kClipboardCountdown).arg(seconds); }
  QString ItemText(int command) { return ViewItem(command)->text(); }
  QAction* ViewItem(int command) {
    for (QAction* action : s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(3)->menu()->actions())
      if (action->data().toInt() == command) return action;
    return nullptr;
  }

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("locked.psw"));
  MainWindowSession s;
};

void ClipboardSeconds(int seconds) { CSettings().SetClipboardSeconds(seconds); }

}  // namespace

class LockCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // Each way a secret leaves the window: the panel's copy button, the generator's
  // "复制", and the person's own Ctrl+C out of the unmasked password field.
  void copiedSecretsLeaveTheClipboardAfterTheDelay_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("copy button") << "button";
    QTest::newRow("generator") << "generator";
    QTest::newRow("Ctrl+C in a protected field") << "keys";
  }
  void copiedSecretsLeaveTheClipboardAfterTheDelay() {
    QFETCH(QString, how);
    Fixture f([] { ClipboardSeconds(1); });
    const QString title = f.W().windowTitle();
    QString secret = QStringLiteral("s3cret!");
    if (how == QLatin1String("button")) {
      f.CopyPassword();
    } else if (how == QLatin1String("generator")) {
      OnNextModal([&secret](QDialog* d) {
        secret = d->findChild<CEditPw*>(QString::number(CDlgPwCreate::kPassword))->Text();
        ClickButton(d, CDlgPwCreate::kCopy);
        d->reject();
      });
      f.W().OnCommand(command::kPasswordGenerator);
      QVERIFY(!secret.isEmpty() && secret != QLatin1String("s3cret!"));
    } else {
      f.s.Control<QCheckBox>(CMainDlg::kPasswordHide)->click();
      auto* edit = f.s.Control<CEditPw>(CMainDlg::kPasswordEdit);
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    }
    QCOMPARE(OnClipboard(), secret);
    QVERIFY(IsMarkedSecret(QGuiApplication::clipboard()->mimeData()));
    QCOMPARE(f.W().windowTitle(), title + f.Note(1));
    QTRY_COMPARE_WITH_TIMEOUT(OnClipboard(), QString(), 3000);
    QCOMPARE(f.W().windowTitle(), title);
    QVERIFY(f.W().Document().IsOpen());
  }

  // Whatever replaced our copy, in this program or another, stays; so does the
  // random text of "清贴", which is no secret to take back.
  void laterCopiesAndTheWipeAreLeftAlone() {
    Fixture f([] { ClipboardSeconds(1); });
    const QString title = f.W().windowTitle();
    f.CopyPassword();
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    QCOMPARE(f.W().windowTitle(), title);
    QVERIFY(HoldsFor(1600, [] { return OnClipboard() == QLatin1String("mine"); }));

    f.CopyPassword();
    f.W().OnCommand(command::kWipeClipboard);
    const QString wiped = OnClipboard();
    QVERIFY(!wiped.isEmpty() && wiped != QLatin1String("s3cret!"));
    QVERIFY(HoldsFor(1600, [&wiped] { return OnClipboard() == wiped; }));
    QCOMPARE(f.W().windowTitle(), title);
  }

  // Closing, locking, opening another database and ending the program take the
  // secret back at once, however long the delay; with 0 nothing is ever taken.
  void closeLockAndExitClear_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("how");
    for (const char* how : {"close", "lock", "open", "exit"}) {
      QTest::addRow("%s, 60 s", how) << 60 << how;
      QTest::addRow("%s, off", how) << 0 << how;
    }
  }
  void closeLockAndExitClear() {
    QFETCH(int, seconds);
    QFETCH(QString, how);
    {
      Fixture f([seconds] { ClipboardSeconds(seconds); });
      f.CopyPassword();
      QCOMPARE(OnClipboard(), QStringLiteral("s3cret!"));
      if (how == QLatin1String("close")) f.W().OnCommand(command::kFileClose);
      if (how == QLatin1String("lock")) f.W().OnCommand(command::kLock);
      if (how == QLatin1String("open")) QVERIFY(f.W().Files().LoadDatabase(f.path.toStdString(), SecureString("pw")));
      if (how != QLatin1String("exit")) QCOMPARE(OnClipboard(), seconds > 0 ? QString() : QStringLiteral("s3cret!"));
    }
    QCOMPARE(OnClipboard(), seconds > 0 ? QString() : QStringLiteral("s3cret!"));
  }

  void offKeepsTheCopyWithoutACountdown() {
    Fixture f([] { ClipboardSeconds(0); });
    const QString title = f.W().windowTitle();
    f.CopyPassword();
    QCOMPARE(f.W().windowTitle(), title);
    QVERIFY(HoldsFor(1500, [] { return OnClipboard() == QLatin1String("s3cret!"); }));
  }

  // Each "显示" item steps its setting through its choices, names the one in force
  // and keeps it in vexil.ini; the next start takes it up.
  void menuItemsStepTheirSettings() {
    Fixture f;
    const ResourceSet& res = f.s.Resources();
    QCOMPARE(f.W().Locks().Clearer().Delay(), 10);
    QCOMPARE(f.ItemText(command::kClipboardClearing), res.String(string_id::kClipboardClearAfter).arg(10));
    for (int expected : {20, 30, 60, 0, 5, 10}) {
      f.W().OnCommand(command::kClipboardClearing);
      QCOMPARE(CSettings().GetClipboardSeconds(), expected);
      QCOMPARE(f.W().Locks().Clearer().Delay(), expected);
      QCOMPARE(f.ItemText(command::kClipboardClearing), expected > 0
                                                            ? res.String(string_id::kClipboardClearAfter).arg(expected)
                                                            : res.String(string_id::kClipboardClearOff));
    }
    QCOMPARE(f.ItemText(command::kIdleLock), res.String(string_id::kIdleLockOff));
    for (int expected : {1, 5, 15, 60, 0, 1}) {
      f.W().OnCommand(command::kIdleLock);
      QCOMPARE(CSettings().GetIdleLockMinutes(), expected);
      QCOMPARE(f.W().Locks().Idle().Interval(), std::chrono::milliseconds(std::chrono::minutes(expected)));
      QCOMPARE(f.ItemText(command::kIdleLock), expected > 0 ? res.String(string_id::kIdleLockAfter).arg(expected)
                                                            : res.String(string_id::kIdleLockOff));
    }
    QCOMPARE(f.ItemText(command::kDesktopLock), res.String(string_id::kDesktopLockOn));
    QVERIFY(f.W().Locks().DesktopListener() != nullptr);
    f.W().OnCommand(command::kDesktopLock);
    QCOMPARE(CSettings().GetLockWithDesktop(), 0);
    QCOMPARE(f.W().Locks().DesktopListener(), nullptr);
    QCOMPARE(f.ItemText(command::kDesktopLock), res.String(string_id::kDesktopLockOff));
  }

  void aNewStartTakesTheSettingsUp() {
    const auto prepare = [] {
      CSettings settings;
      settings.SetClipboardSeconds(20);
      settings.SetIdleLockMinutes(5);
      settings.SetLockWithDesktop(0);
    };
    Fixture f(prepare);
    const ResourceSet& res = f.s.Resources();
    QCOMPARE(f.W().Locks().Clearer().Delay(), 20);
    QCOMPARE(f.W().Locks().Idle().Interval(), std::chrono::milliseconds(std::chrono::minutes(5)));
    QCOMPARE(f.W().Locks().DesktopListener(), nullptr);
    QCOMPARE(f.ItemText(command::kClipboardClearing), res.String(string_id::kClipboardClearAfter).arg(20));
    QCOMPARE(f.ItemText(command::kIdleLock), res.String(string_id::kIdleLockAfter).arg(5));
    QCOMPARE(f.ItemText(command::kDesktopLock), res.String(string_id::kDesktopLockOff));
  }

  // A hand-written idle time too long for the timer is taken as a day.
  void anIdleTimeBeyondADayIsADay() {
    Fixture f([] { CSettings().SetIdleLockMinutes(3'000'000); });
    QCOMPARE(f.W().Locks().Idle().Interval(), std::chrono::milliseconds(std::chrono::hours(24)));
    QVERIFY(f.W().Document().IsOpen());
  }

  // The lock closes the database as "关闭文件" does, writes nothing, and the next
  // "打开文件" asks for that file's password without a file dialog; cancelled, the
  // one after shows the file dialog again.
  void lockClosesWithoutWritingAndTheNextOpenAsksForTheFile() {
    Fixture f;
    const QByteArray before = Bytes(f.path);
    QVERIFY(ItemStates(f.W().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(1)->menu()).at(command::kLock));
    f.W().OnCommand(command::kLock);
    QVERIFY(!f.W().Document().IsOpen());
    QVERIFY(!f.s.Control<QTreeWidget>(CMainDlg::kTree)->isVisible());
    QCOMPARE(f.s.Control<CEditPw>(CMainDlg::kPasswordEdit)->Text(), QString());
    QCOMPARE(Bytes(f.path), before);
    QCOMPARE(f.W().Files().LockedPath(), f.path);
    QVERIFY(!ItemStates(f.W().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(1)->menu()).at(command::kLock));

    const QString prompt =
        f.s.Resources().String(kPasswordOfFileString).replace(QStringLiteral("%s"), QStringLiteral("locked.psw"));
    QString title;
    OnNextModal(CancelDialog(&title));
    f.W().OnCommand(command::kFileOpen);
    QCOMPARE(title, prompt);
    QVERIFY(f.s.Ui().fileRequests.isEmpty());
    QCOMPARE(f.W().Files().LockedPath(), QString());

    f.W().OnCommand(command::kLock);  // nothing open: nothing to remember
    QCOMPARE(f.W().Files().LockedPath(), QString());
    QVERIFY(f.W().Files().LoadDatabase(f.path.toStdString(), SecureString("pw")));
    f.W().OnCommand(command::kLock);
    OnNextModal(AnswerPassword(QStringLiteral("pw")));
    f.W().OnCommand(command::kFileOpen);
    QVERIFY(f.W().Document().IsOpen());
    QCOMPARE(f.W().Document().FilePath(), f.path);
    QVERIFY(f.s.Ui().fileRequests.isEmpty());
    QCOMPARE(Bytes(f.path), before);
  }

  // A lock while a dialog acts on the database (here the idle lock, coming while it
  // is open): the dialog ends as Cancel would, its edits are dropped, the file stays
  // as it was. The file tool stays open.
  void lockEndsTheDatabaseDialogsAsCancel_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("account dialog") << command::kEditAccount;
    QTest::newRow("change password") << command::kChangePassword;
    QTest::newRow("password increment") << command::kPasswordIncrement;
  }
  void lockEndsTheDatabaseDialogsAsCancel() {
    QFETCH(int, command);
    Fixture f;
    const QByteArray before = Bytes(f.path);
    f.W().OnCommand(command::kFileTool);
    const QPointer<QWidget> tool = f.W().Tools().FileTool();
    QVERIFY(tool != nullptr && tool->isVisible());
    bool shown = false;
    bool leftOpen = false;
    OnNextModal([&f, &shown, &leftOpen](QDialog* d) {
      shown = true;
      for (QLineEdit* edit : d->findChildren<QLineEdit*>()) edit->setText(QStringLiteral("7"));
      f.W().Locks().Idle().SetInterval(std::chrono::milliseconds(50));  // the person leaves
      // A dialog the lock left open ends here, so that the test fails instead of hanging.
      QTimer::singleShot(5000, d, [d, &leftOpen] {
        leftOpen = true;
        d->reject();
      });
    });
    f.W().OnCommand(command);
    QVERIFY(shown);
    QVERIFY(!leftOpen);
    QVERIFY(!f.W().Document().IsOpen());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Bytes(f.path), before);
    QCOMPARE(f.W().Passwords().PasswordIncrement(), 0);
    QVERIFY(tool != nullptr && tool->isVisible());
    QVERIFY(f.s.Ui().messages.isEmpty());
  }

  // Idle for the (injected) interval: the database locks; input puts it off.
  void idleLock() {
    Fixture f;
    const QByteArray before = Bytes(f.path);
    f.W().Locks().Idle().SetInterval(std::chrono::milliseconds(400));
    auto* tree = f.s.Control<QTreeWidget>(CMainDlg::kTree);
    QVERIFY(HoldsFor(800, [&] {
      QTest::keyClick(tree, Qt::Key_Shift);
      return f.W().Document().IsOpen();
    }));
    QTRY_VERIFY_WITH_TIMEOUT(!f.W().Document().IsOpen(), 3000);
    QCOMPARE(f.W().Files().LockedPath(), f.path);
    QCOMPARE(Bytes(f.path), before);
  }

  // The desktop session locking locks the database while the setting is on.
  void desktopLock() {
    Fixture f;
    emit f.W().Locks().DesktopListener()->Locked();
    QVERIFY(!f.W().Document().IsOpen());
    QCOMPARE(f.W().Files().LockedPath(), f.path);
  }

  // On a session bus of the test's own (dbus-run-session): a screen saver's
  // ActiveChanged(true), sent by another program, locks while the setting is on.
  void screenSaverSignalLocks() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs a session bus (dbus-run-session)");
    const auto screenSaverOn = [] {
      QProcess send;
      send.start(QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                  QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"), QStringLiteral("boolean:true")});
      return send.waitForFinished(10000) && send.exitCode() == 0;
    };
    {
      Fixture f([] { CSettings().SetLockWithDesktop(0); });
      QVERIFY(screenSaverOn());
      QVERIFY(HoldsFor(500, [&f] { return f.W().Document().IsOpen(); }));
    }
    Fixture f;
    QVERIFY(screenSaverOn());
    QTRY_VERIFY_WITH_TIMEOUT(!f.W().Document().IsOpen(), 5000);
    QCOMPARE(f.W().Files().LockedPath(), f.path);
  }

  // X11 only: another program reads the copied password from the clipboard, and
  // nothing once the delay is over.
  void anotherProgramReadsTheCopyUntilItIsCleared() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (the xclip check)");
    Fixture f([] { ClipboardSeconds(2); });
    f.CopyPassword();
    // xclip waits for this program to answer: the event loop runs meanwhile.
    const auto readWithXclip = [](int* status) {
      QProcess xclip;
      xclip.start(QStringLiteral("xclip"),
                  {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
      QElapsedTimer clock;
      clock.start();
      while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 10000) QTest::qWait(20);
      if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("<xclip did not end>");
      }
      *status = xclip.exitStatus() == QProcess::NormalExit ? xclip.exitCode() : -1;
      return QString::fromUtf8(xclip.readAllStandardOutput());
    };
    int status = -1;
    QCOMPARE(readWithXclip(&status), QStringLiteral("s3cret!"));
    QCOMPARE(status, 0);
    QTRY_COMPARE_WITH_TIMEOUT(OnClipboard(), QString(), 4000);
    QCOMPARE(readWithXclip(&status), QString());
    QVERIFY(status != 0);  // no owner, no text
  }
};

QTEST_MAIN(LockCommandsTest)
#include "lock_commands_test.moc"
