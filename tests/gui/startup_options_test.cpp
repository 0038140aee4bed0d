// The start-up options dialog with the autostart entry, and the external cipher
// library: loading at start-up, the choice dialog and its messages.

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "autostart.h"
#include "dialogs/dlg_set_dll.h"
#include "dialogs/dlg_set_start.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "protected_controls.h"
#include "settings/module_path.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <class W>
W* Control(QDialog* dialog, int id) {
  return dialog->findChild<W*>(QString::number(id));
}

void Click(QDialog* dialog, int id) { QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton); }

// Runs command `command` and `action` on the dialog it opens; the dialog is
// cancelled afterwards if the action left it open. Returns whether it stayed open.
bool RunDialog(MainWindowSession& s, int command, const std::function<void(QDialog*)>& action) {
  bool stayedOpen = false;
  OnNextModal([&](QDialog* dialog) {
    action(dialog);
    stayedOpen = dialog->isVisible();
    if (stayedOpen) dialog->reject();
  });
  s.Window().OnCommand(command);
  return stayedOpen;
}

// The autostart folder of the test: XDG_CONFIG_HOME points into a temporary folder.
class AutostartHome {
 public:
  AutostartHome() { qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit()); }
  ~AutostartHome() { qunsetenv("XDG_CONFIG_HOME"); }
  QString Entry() const { return dir_.filePath(QStringLiteral("autostart/Vexil.desktop")); }

 private:
  QTemporaryDir dir_;
};

void SetUp(QDialog* dialog, bool autostartOn, bool openOn, const QString& path) {
  Control<QCheckBox>(dialog, CDlgSetStart::kAutostart)->setChecked(autostartOn);
  Control<QCheckBox>(dialog, CDlgSetStart::kOpenAtStart)->setChecked(openOn);
  Control<CEditPw>(dialog, CDlgSetStart::kPath)->SetText(path);
}

// A start whose settings name the cipher library at `path`.
MainWindowSession::Options WithLibrary(const char* path) {
  MainWindowSession::Options options;
  options.prepareSettings = [path] {
    CSettings().SetUseDll(1);
    CSettings().SetDllFile(path);
  };
  return options;
}

}  // namespace

class StartupOptionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Ticked: the three settings and an entry that starts this executable; the path
  // never stands in clear in the settings file. Unticked: the entry goes, the path
  // is still stored, the file controls are disabled; unticked again: no message.
  void tickAndUntick() {
    AutostartHome home;
    MainWindowSession s;
    const QString path = QStringLiteral("/tmp/保险箱/vault.psw");

    QVERIFY(!RunDialog(s, command::kStartupOptions, [&](QDialog* d) {
      QVERIFY(!Control<CEditPw>(d, CDlgSetStart::kPath)->isEnabled());
      SetUp(d, true, true, path);
      QVERIFY(Control<CEditPw>(d, CDlgSetStart::kPath)->isEnabled());
      QVERIFY(Control<QPushButton>(d, CDlgSetStart::kBrowse)->isEnabled());
      Click(d, 1);
    }));
    QCOMPARE(CSettings().GetStartVexil(), 1);
    QCOMPARE(CSettings().GetOpenPwFile(), 1);
    QCOMPARE(QFile::decodeName(CSettings().GetPwFile().c_str()), path);
    const QByteArray stored = ReadFile(s.SettingsFile());
    QVERIFY(!stored.contains("vault") && !stored.contains(path.toUtf8()));
    const QByteArray entry = ReadFile(home.Entry());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY2(entry.contains("\nExec=" + QByteArray::fromStdString(CModulePath::GetFilePath()) + "\n"), entry);

    QVERIFY(!RunDialog(s, command::kStartupOptions, [&](QDialog* d) {
      // The dialog shows what is stored.
      QVERIFY(Control<QCheckBox>(d, CDlgSetStart::kAutostart)->isChecked());
      QVERIFY(Control<QCheckBox>(d, CDlgSetStart::kOpenAtStart)->isChecked());
      QCOMPARE(Control<CEditPw>(d, CDlgSetStart::kPath)->Text(), path);
      SetUp(d, false, false, path);
      QVERIFY(!Control<CEditPw>(d, CDlgSetStart::kPath)->isEnabled());
      QVERIFY(!Control<QPushButton>(d, CDlgSetStart::kBrowse)->isEnabled());
      Click(d, 1);
    }));
    QVERIFY(!QFile::exists(home.Entry()));
    QCOMPARE(CSettings().GetStartVexil(), 0);
    QCOMPARE(CSettings().GetOpenPwFile(), 0);
    QCOMPARE(QFile::decodeName(CSettings().GetPwFile().c_str()), path);

    QVERIFY(!RunDialog(s, command::kStartupOptions, [&](QDialog* d) { Click(d, 1); }));
    QVERIFY(s.Ui().messages.isEmpty());
  }

  // Cancel leaves the settings file and the autostart folder as they were.
  void cancelStoresNothing() {
    AutostartHome home;
    MainWindowSession s;
    CSettings().SetPwFile("/old.psw");
    const QByteArray before = ReadFile(s.SettingsFile());
    QVERIFY(!RunDialog(s, command::kStartupOptions, [&](QDialog* d) {
      SetUp(d, true, true, QStringLiteral("/new.psw"));
      Click(d, 2);
    }));
    QCOMPARE(ReadFile(s.SettingsFile()), before);
    QVERIFY(!QFile::exists(home.Entry()));
  }

  // Dropped files: the first one replaces the path, the boxes stay. "浏览" puts the
  // chosen file there and asks with the all-files filter.
  void dropAndBrowse() {
    AutostartHome home;
    MainWindowSession s;
    s.Ui().fileAnswers.enqueue(QStringLiteral("/data/chosen.psw"));
    QVERIFY(!RunDialog(s, command::kStartupOptions, [&](QDialog* d) {
      Control<QCheckBox>(d, CDlgSetStart::kOpenAtStart)->setChecked(true);
      Click(d, CDlgSetStart::kBrowse);
      QCOMPARE(Control<CEditPw>(d, CDlgSetStart::kPath)->Text(), QStringLiteral("/data/chosen.psw"));

      QMimeData data;
      data.setUrls({QUrl::fromLocalFile("/data/first.psw"), QUrl::fromLocalFile("/data/second.psw")});
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(d, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(d, &drop);
      QCOMPARE(Control<CEditPw>(d, CDlgSetStart::kPath)->Text(), QStringLiteral("/data/first.psw"));
      QVERIFY(Control<QCheckBox>(d, CDlgSetStart::kOpenAtStart)->isChecked());
      QVERIFY(!Control<QCheckBox>(d, CDlgSetStart::kAutostart)->isChecked());
      Click(d, 2);
    }));
    QCOMPARE(s.Ui().fileRequests.size(), 1);
    QCOMPARE(s.Ui().fileRequests.front().filter, QStringLiteral("所有文件 (*)|*|"));
  }

  // The entry starts the program as one argument, whatever its path holds.
  void entryExecLine_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/quillet"
                           << "Exec=/usr/bin/quillet";
    QTest::newRow("blank") << "/opt/my apps/quillet"
                           << "Exec=\"/opt/my apps/quillet\"";
    QTest::newRow("percent") << "/opt/100%/quillet"
                             << "Exec=/opt/100%%/quillet";
    QTest::newRow("quote and dollar") << "/opt/a\"b$c/q"
                                      << "Exec=\"/opt/a\\\\\"b\\\\$c/q\"";
  }
  void entryExecLine() {
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QVERIFY(autostart::EntryText(executable).split(QLatin1Char('\n')).contains(exec));
  }

  // ---- The cipher library ----------------------------------------------------------

  // "确定" writes both settings, then loads: a library with all eight exports closes
  // the dialog; a missing library or missing exports give their message with the
  // path or the names, and the dialog stays open; unticked frees what is loaded.
  void chooseLibrary_data() {
    QTest::addColumn<bool>("use");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("message");  // 0: none, the dialog closed
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("all eight exports") << true << QUILLET_CIPHER_ALL << 0 << "" << true;
    QTest::newRow("only EncryptMtoM")
        << true << QUILLET_CIPHER_ONE << 10062
        << "EncryptFtoF, EncryptMtoF, EncryptFtoM, DecryptFtoF, DecryptMtoF, DecryptFtoM, DecryptMtoM" << false;
    QTest::newRow("not a library") << true << "NOT_A_LIBRARY" << 10061 << "NOT_A_LIBRARY" << false;
    QTest::newRow("empty path") << true << "" << 10061 << "" << false;
    QTest::newRow("unticked") << false << QUILLET_CIPHER_ONE << 0 << "" << false;
  }
  void chooseLibrary() {
    QFETCH(bool, use);
    QFETCH(QString, path);
    QFETCH(int, message);
    QFETCH(QString, argument);
    QFETCH(bool, loaded);
    QTemporaryDir dir;
    if (path == QLatin1String("NOT_A_LIBRARY")) {
      path = dir.filePath(QStringLiteral("text.so"));
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a shared object\n");
      argument = path;
    }
    // A library loaded at start-up, which the choice replaces or frees.
    MainWindowSession s(WithLibrary(QUILLET_CIPHER_ALL));
    QVERIFY(s.Window().Options().CipherLib().IsLoaded());
    QVERIFY(s.Ui().messages.isEmpty());

    const bool stayedOpen = RunDialog(s, command::kCipherLibrary, [&](QDialog* d) {
      QVERIFY(Control<QCheckBox>(d, CDlgSetDll::kUseLibrary)->isChecked());
      QVERIFY(!Control<QLabel>(d, CDlgSetDll::kDatabaseWarning)->isVisible());
      Control<QCheckBox>(d, CDlgSetDll::kUseLibrary)->setChecked(use);
      Control<CEditPw>(d, CDlgSetDll::kPath)->SetText(path);
      Click(d, 1);
    });
    QCOMPARE(stayedOpen, message != 0);
    QCOMPARE(s.Ui().MessageIds(), message == 0 ? QList<int>{} : QList<int>{message});
    if (message != 0) {
      QCOMPARE(s.Ui().messages.front().text, s.Resources().String(message).replace("%s", argument));
    }
    QCOMPARE(s.Window().Options().CipherLib().IsLoaded(), loaded);
    for (std::size_t i = 0; i < CipherLibrary::kExportNames.size(); ++i) {
      QCOMPARE(s.Window().Options().CipherLib().Function(i) != nullptr, loaded);
    }
    // The settings are written whether or not the library loads.
    QCOMPARE(CSettings().GetUseDll(), use ? 1 : 0);
    QCOMPARE(QString::fromStdString(CSettings().GetDllFile()), path);
  }

  // A bad library named in the settings is reported at start-up and not kept;
  // "浏览" proposes the default name with the shared-library filter; with a database
  // open the dialog warns, and OK writes the database again.
  void startUpBrowseAndSave() {
    QTemporaryDir dir;
    MainWindowSession s(WithLibrary(QUILLET_CIPHER_ONE));
    QCOMPARE(s.Ui().MessageIds(), QList<int>{10062});
    QVERIFY(!s.Window().Options().CipherLib().IsLoaded());

    const QString db = dir.filePath(QStringLiteral("d.psw"));
    QCOMPARE(s.Window().Document().Database().Create(QFile::encodeName(db).toStdString(), SecureString("pw")), 0);
    const QByteArray before = ReadFile(db);
    s.Ui().fileAnswers.enqueue(QUILLET_CIPHER_ALL);
    QVERIFY(!RunDialog(s, command::kCipherLibrary, [&](QDialog* d) {
      QVERIFY(!Control<QLabel>(d, CDlgSetDll::kDatabaseWarning)->isHidden());
      Click(d, CDlgSetDll::kBrowse);
      QCOMPARE(Control<CEditPw>(d, CDlgSetDll::kPath)->Text(), QStringLiteral(QUILLET_CIPHER_ALL));
      Click(d, 1);
    }));
    QCOMPARE(s.Ui().fileRequests.size(), 1);
    QCOMPARE(s.Ui().fileRequests.front().fileName, QStringLiteral("libciphx.so"));
    QCOMPARE(s.Ui().fileRequests.front().filter, QStringLiteral("共享库 (*.so)|*.so|所有文件 (*)|*|"));
    QVERIFY(s.Window().Options().CipherLib().IsLoaded());
    // Saved again (the random filler makes every save differ), and still readable.
    QVERIFY(ReadFile(db) != before);
    PswDatabase reread;
    QCOMPARE(reread.Open(QFile::encodeName(db).toStdString(), SecureString("pw")), 0);
  }
};

QTEST_MAIN(StartupOptionsTest)
#include "startup_options_test.moc"
