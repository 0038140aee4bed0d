// View and safety commands of the main window: keeping it on top, the warnings
// switch and the history flag as start-up applies them, the file's name, the
// clipboard wipe, and the main context menu.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

#include "clipboard.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "menus.h"
#include "random/system_random.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

QAction* ViewItem(MainWindowSession& s, int command) {
  for (QAction* action : s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(3)->menu()->actions()) {
    if (action->data().toInt() == command) return action;
  }
  return nullptr;
}

QWidget* Client(MainWindowSession& s) { return s.Window().findChild<QWidget*>(QStringLiteral("client")); }

// A right click on `widget` at `position`; the context menu that opened, if any, is
// read and closed: its object name and its items' texts and states.
struct ShownMenu {
  QString name;
  std::map<int, QString> texts;
  std::map<int, bool> enabled;
};
// The menu shows modally inside the event's handling, so it has been read and closed
// when sending the event returns; a click that opens no menu leaves `shown` empty.
ShownMenu RightClick(QWidget* widget, const QPoint& position) {
  ShownMenu shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    watch.stop();
    shown.name = menu->objectName();
    shown.enabled = ItemStates(menu);
    for (QAction* action : menu->actions()) shown.texts[action->data().toInt()] = action->text();
    menu->close();
  });
  watch.start(10);
  QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
  QCoreApplication::sendEvent(widget, &event);
  return shown;
}

}  // namespace

class ViewCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Toggling twice returns title, item text, window hint and setting to where they were.
  void topmostRoundTrip() {
    MainWindowSession s;
    s.Show();
    const QString title = s.Resources().String(10033);
    QVERIFY(!s.Window().View().IsTopmost());
    QCOMPARE(s.Window().windowTitle(), title);
    QCOMPARE(ViewItem(s, command::kTopmost)->text(), s.Resources().String(10028));
    QCOMPARE(CSettings().GetSetTop(), 0);

    s.Window().OnCommand(command::kTopmost);
    QVERIFY(s.Window().View().IsTopmost());
    QVERIFY(s.Window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(s.Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(s.Window().isVisible());  // the window was not hidden or made anew
    QCOMPARE(s.Window().windowTitle(), title + QStringLiteral("  --  置前中"));
    QCOMPARE(ViewItem(s, command::kTopmost)->text(), QStringLiteral("取消置前(&Q)"));
    QCOMPARE(CSettings().GetSetTop(), 1);
    const ShownMenu main = RightClick(Client(s), QPoint(2, 60));
    QCOMPARE(main.name, QStringLiteral("135:0"));
    QCOMPARE(main.texts.at(command::kTopmost), QStringLiteral("取消置前(&Q)"));

    s.Window().OnCommand(command::kTopmost);
    QVERIFY(!s.Window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!s.Window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(s.Window().windowTitle(), title);
    QCOMPARE(ViewItem(s, command::kTopmost)->text(), s.Resources().String(10028));
    QCOMPARE(CSettings().GetSetTop(), 0);
    QCOMPARE(RightClick(Client(s), QPoint(2, 60)).texts.at(command::kTopmost), s.Resources().String(10028));
  }

  // Start-up puts each flag where its setting says, with texts to match, and leaves
  // the settings as they were.
  void startUpAppliesTheSavedFlags_data() {
    QTest::addColumn<int>("saved");
    QTest::newRow("off") << 0;
    QTest::newRow("on") << 1;
  }
  void startUpAppliesTheSavedFlags() {
    QFETCH(int, saved);
    MainWindowSession::Options options;
    options.prepareSettings = [saved] {
      CSettings().SetSetTop(saved);
      CSettings().SetShowWarn(saved);
      CSettings().SetHisRecord(saved);
    };
    MainWindowSession s(options);
    const bool on = saved == 1;
    QCOMPARE(s.Window().View().IsTopmost(), on);
    QCOMPARE(s.Window().windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
    QCOMPARE(s.Window().windowTitle(), s.Resources().String(10033) + (on ? s.Resources().String(10054) : QString()));
    QCOMPARE(ViewItem(s, command::kTopmost)->text(), s.Resources().String(on ? 10029 : 10028));
    QCOMPARE(s.Window().View().WarningsOn(), on);
    QCOMPARE(ViewItem(s, command::kShowWarnings)->text(), s.Resources().String(on ? 10057 : 10056));
    QCOMPARE(s.Window().Document().Database().RecordsHistory(), on);
    QCOMPARE(CSettings().GetSetTop(), saved);
    QCOMPARE(CSettings().GetShowWarn(), saved);
    QCOMPARE(CSettings().GetHisRecord(), saved);
  }

  // A start only reads the settings: each write replaces the file and waits for the
  // disk, and a first start leaves no file behind.
  void startUpWritesNoSettings() {
    MainWindowSession s;
    s.Show();
    QVERIFY(!QFile::exists(s.SettingsFile()));
  }

  void theFileNameCommand() {
    MainWindowSession s;
    s.Window().OnCommand(command::kFileName);
    QCOMPARE(s.Ui().MessageIds(), QList<int>{10012});
    QCOMPARE(s.Ui().messages.front().text, s.Resources().String(10012));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("名字.psw"));
    QCOMPARE(s.Window().Document().Database().Create(QFile::encodeName(path).toStdString(), SecureString("pw")), 0);
    s.Window().OnCommand(command::kFileName);
    QCOMPARE(s.Ui().messages.size(), 2);
    // The path, and the file's format with what it protects against.
    QCOMPARE(s.Ui().messages.back().text, path + QLatin1Char('\n') + s.Resources().String(62502));
    QVERIFY(!s.Ui().messages.back().withCancel);

    PswDatabase& db = s.Window().Document().Database();
    db.SetNewKeyCost(vault::kKdfFloor);
    QCOMPARE(db.Create(QFile::encodeName(path).toStdString(), SecureString("pw"), DatabaseFormat::kFormat2), 0);
    s.Window().OnCommand(command::kFileName);
    QCOMPARE(s.Ui().messages.back().text, path + QLatin1Char('\n') + s.Resources().String(62501).arg(19).arg(2));
  }

  // What was on the clipboard is gone; 1 to 32 letters and digits stand in both forms,
  // drawn from the system's generator.
  void theClipboardWipe() {
    MainWindowSession s;
    static const QRegularExpression wiped(QStringLiteral("^[A-Za-z0-9]{1,32}$"));
    QSet<qsizetype> lengths;
    for (int run = 0; run < 300; ++run) {
      CopyToClipboard(QStringLiteral("秘密 secret"));
      s.Window().OnCommand(command::kWipeClipboard);
      const QString text = QGuiApplication::clipboard()->text();
      QVERIFY2(wiped.match(text).hasMatch(), qPrintable(text));
      QCOMPARE(ClipboardCodePageText(), text.toLatin1());
      lengths << text.size();
    }
    // Lengths spread over the whole range (a length outside it fails above).
    QVERIFY(*std::min_element(lengths.begin(), lengths.end()) <= 3);
    QVERIFY(*std::max_element(lengths.begin(), lengths.end()) >= 30);

    // Its draws are the program's own: a fixed sequence put in their place decides
    // the text.
    const auto wipeFrom = [&](unsigned seed) {
      const system_random::ScopedSourceForTesting draws(
          [engine = std::minstd_rand(seed)]() mutable { return static_cast<int>(engine()); });
      s.Window().OnCommand(command::kWipeClipboard);
      return QGuiApplication::clipboard()->text();
    };
    QCOMPARE(wipeFrom(12345), wipeFrom(12345));
    QVERIFY(wipeFrom(12345) != wipeFrom(54321));

    // Every one of the 128 entries is marked secret, so that clipboard managers keep
    // none of them in their history.
    int entries = 0, marked = 0;
    const auto watch = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [&] {
      ++entries;
      if (IsMarkedSecret(QGuiApplication::clipboard()->mimeData())) ++marked;
    });
    s.Window().OnCommand(command::kWipeClipboard);
    disconnect(watch);
    QCOMPARE(entries, 128);
    QCOMPARE(marked, 128);
  }

  // A right click on the window's own area or a label shows "MAIN" with its rules;
  // a click on a button shows nothing.
  void theMainContextMenu() {
    MainWindowSession s;
    s.Show();
    const ShownMenu onClient = RightClick(Client(s), QPoint(2, 60));
    QCOMPARE(onClient.name, QStringLiteral("135:0"));
    QCOMPARE(onClient.enabled.at(command::kChangePassword), false);
    QCOMPARE(onClient.enabled.at(command::kFileName), false);
    QCOMPARE(onClient.enabled.at(command::kFileNew), true);
    QCOMPARE(onClient.enabled.at(command::kShowAccounts), false);

    QTemporaryDir dir;
    QCOMPARE(s.Window().Document().Database().Create(dir.filePath("db.psw").toStdString(), SecureString("pw")), 0);
    auto* label = s.Control<QLabel>(CMainDlg::kAccountLabel);
    const ShownMenu onLabel = RightClick(label, label->rect().center());
    QCOMPARE(onLabel.name, QStringLiteral("135:0"));
    QCOMPARE(onLabel.enabled.at(command::kChangePassword), true);
    QCOMPARE(onLabel.enabled.at(command::kFileName), true);

    auto* copy = s.Control<QPushButton>(CMainDlg::kAccountCopy);
    QCOMPARE(RightClick(copy, copy->rect().center()).name, QString());
  }
};

QTEST_MAIN(ViewCommandsTest)
#include "view_commands_test.moc"
