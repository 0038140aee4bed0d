// What the window keeps from one run to the next: the recent databases in "文件", the
// windows' places, and the database to open again after a language switch.

#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

#include "app/file_paths.h"
#include "app/language.h"
#include "app/string_ids.h"
#include "app/window_place.h"
#include "dialogs/database_password_prompt.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// A database of one category at `path` with password "pw".
void MakeDatabase(const QString& path) {
  PswDatabase db;
  QCOMPARE(db.Create(ToFileSystem(path), SecureString("pw")), 0);
  db.AddCategory("only");
}

QMenu* FileMenu(MainWindowSession& s) {
  return s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(MainMenus::kBarFile)->menu();
}

// Chooses the item of `command` in "文件" as it opens.
void Choose(MainWindowSession& s, int command) {
  QMenu* file = FileMenu(s);
  emit file->aboutToShow();
  for (QAction* action : file->actions()) {
    if (action->data().toInt() == command) return action->trigger();
  }
  QFAIL("no such item");
}

// The recent items of "文件" as it opens: their command, text and state.
struct RecentItem {
  int command;
  QString text;
  bool enabled;
  bool operator==(const RecentItem&) const = default;
};
QList<RecentItem> RecentItems(MainWindowSession& s) {
  QMenu* file = FileMenu(s);
  emit file->aboutToShow();
  QList<RecentItem> items;
  for (QAction* action : file->actions()) {
    const int command = action->data().toInt();
    if (command >= command::kRecentFile && command <= command::kClearRecentFiles)
      items.append({command, action->text(), action->isEnabled()});
  }
  return items;
}

}  // namespace

namespace QTest {
template <>
char* toString(const RecentItem& item) {
  return qstrdup(qPrintable(QStringLiteral("{%1, %2, %3}").arg(item.command).arg(item.text).arg(item.enabled)));
}
}  // namespace QTest

class WindowMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  // Newest first, each once; a file that is gone is grey, and chosen anyway (it went
  // after the menu opened) it leaves the list with the message that it is not there.
  void recentDatabasesInTheFileMenu() {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.psw"));
    const QString b = dir.filePath(QStringLiteral("b&c.psw"));
    MakeDatabase(a);
    MakeDatabase(b);
    MainWindowSession s;
    QVERIFY(RecentItems(s).isEmpty());
    for (const QString& path : {a, b, a})
      QVERIFY(s.Window().Files().LoadDatabase(ToFileSystem(path), SecureString("pw")));
    const QString clear = s.Resources().String(string_id::kClearRecentFiles);
    QCOMPARE(RecentItems(s), (QList<RecentItem>{{command::kRecentFile, "&1 " + a, true},
                                                {command::kRecentFile + 1, "&2 " + dir.filePath("b&&c.psw"), true},
                                                {command::kClearRecentFiles, clear, true}}));
    // Chosen: the password is asked for, and the file opens.
    OnNextModal(AnswerPassword(QStringLiteral("pw")));
    Choose(s, command::kRecentFile + 1);
    QCOMPARE(s.Window().Document().FilePath(), b);
    QCOMPARE(RecentItems(s).front().text, "&1 " + dir.filePath("b&&c.psw"));

    QVERIFY(QFile::remove(a));
    QCOMPARE(RecentItems(s).at(1), (RecentItem{command::kRecentFile + 1, "&2 " + a, false}));
    s.Window().OnCommand(command::kRecentFile + 1);  // the grey item cannot be chosen; the file went after
    QCOMPARE(s.Ui().MessageIds(), QList<int>{kFileNotFoundString});
    QCOMPARE(CSettings().GetRecentFiles(), std::vector<std::string>{ToFileSystem(b)});

    Choose(s, command::kClearRecentFiles);
    QVERIFY(CSettings().GetRecentFiles().empty());
    QVERIFY(RecentItems(s).isEmpty());
  }

  void fitIntoMovesAndShrinksIntoTheScreen_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("fitted");
    const QRect screen(0, 30, 1000, 700);  // a panel of 30 at the top
    QTest::newRow("inside") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("past the right") << QRect(900, 100, 400, 300) << QRect(600, 100, 400, 300);
    QTest::newRow("under the panel") << QRect(100, 0, 400, 300) << QRect(100, 30, 400, 300);
    QTest::newRow("on a screen that is gone") << QRect(-3000, 2000, 400, 300) << QRect(0, 430, 400, 300);
    QTest::newRow("larger than the screen") << QRect(50, 50, 1600, 900) << screen;
  }
  void fitIntoMovesAndShrinksIntoTheScreen() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, fitted);
    QCOMPARE(WindowPlace::FitInto(wanted, QRect(0, 30, 1000, 700)), fitted);
  }

  // The main window shows where and as large as it was when it last closed.
  void mainWindowComesBackWhereItWas() {
    MainWindowSession::Options options;
    options.prepareSettings = [] {
      CSettings().WriteInts(CSettings::kNormal,
                            {{"MainWndX", 40}, {"MainWndY", 50}, {"MainWndW", 700}, {"MainWndH", 500}});
    };
    MainWindowSession s(options);
    s.Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(s.Window().size(), QSize(700, 500).boundedTo(screen.size()));
    // The kept place is the client area's, below the frame, on the way out and back.
    QCOMPARE(s.Window().geometry().topLeft(),
             WindowPlace::FitInto(QRect(QPoint(40, 50), s.Window().size()), screen).topLeft());

    s.Window().resize(s.Window().minimumSize() + QSize(30, 20));
    s.Window().move(10, 20);
    s.Window().OnCommand(command::kExit);
    QTRY_VERIFY(!s.Window().isVisible());
    const CSettings settings;
    QCOMPARE(settings.GetInt(CSettings::kNormal, "MainWndW", 0), s.Window().minimumSize().width() + 30);
    QCOMPARE(settings.GetInt(CSettings::kNormal, "MainWndH", 0), s.Window().minimumSize().height() + 20);
    QCOMPARE(settings.GetInt(CSettings::kNormal, "MainWndX", 0), s.Window().geometry().x());
    QCOMPARE(settings.GetInt(CSettings::kNormal, "MainWndY", 0), s.Window().geometry().y());
    QCOMPARE(settings.GetInt(CSettings::kNormal, "MainWndMax", 1), 0);
  }

  // A language switch leaves the open database's path (never its password) for the
  // new instance, which offers it once and asks for its password.
  void languageSwitchOffersTheOpenDatabaseAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.psw"));
    MakeDatabase(path);
    std::string left;
    {
      MainWindowSession s;
      QVERIFY(s.Window().Files().LoadDatabase(ToFileSystem(path), SecureString("pw")));
      s.Window().OnCommand(LanguageCommand(kEnglish));
      QCOMPARE(s.Ui().endedWith, QList<int>{0});
      QFile ini(s.SettingsFile());
      QVERIFY(ini.open(QIODevice::ReadOnly));
      const QByteArray text = ini.readAll();
      QVERIFY(!text.contains("open.psw") && text.contains("ReopenFile="));
      left = CSettings().ReadEncrypted(CSettings::kNormal, "ReopenFile", "");
    }
    QCOMPARE(left, ToFileSystem(path));

    for (const bool accept : {false, true}) {
      MainWindowSession::Options options;
      options.prepareSettings = [&] { CSettings().SetReopenFile(left); };
      MainWindowSession s(options);
      s.Ui().okCancelAnswers.enqueue(accept);
      if (accept) OnNextModal(AnswerPassword(QStringLiteral("pw")));
      s.Show();
      QTRY_COMPARE(s.Ui().MessageIds(), QList<int>{string_id::kReopenAfterLanguage});
      QVERIFY(s.Ui().messages.front().text.contains(path));
      QTRY_COMPARE(s.Window().Document().IsOpen(), accept);
      QCOMPARE(CSettings().TakeReopenFile(), std::string());
    }
  }
};

QTEST_MAIN(WindowMemoryTest)
#include "window_memory_test.moc"
