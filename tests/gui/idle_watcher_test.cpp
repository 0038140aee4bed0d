// The idle watcher: Idle comes once after the interval without input, input in any
// window starts the interval again, and zero turns it off.

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

#include "idle_watcher.h"

namespace quillet {

using namespace std::chrono_literals;

class IdleWatcherTest : public QObject {
  Q_OBJECT

 private slots:
  void idleComesOnceAfterTheInterval() {
    IdleWatcher watcher;
    QSignalSpy idle(&watcher, &IdleWatcher::Idle);
    watcher.SetInterval(150ms);
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(watcher.RemainingMs(), -1);  // no second Idle without input in between

    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A);
    QVERIFY(watcher.RemainingMs() > 0);
    QTRY_COMPARE(idle.count(), 2);
  }

  void inputStartsTheIntervalAgain() {
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    IdleWatcher watcher;
    watcher.SetInterval(10s);
    const auto input = {std::function<void()>([&] { QTest::mouseClick(&edit, Qt::LeftButton); }),
                        std::function<void()>([&] { QTest::keyClick(&edit, Qt::Key_B); })};
    for (const std::function<void()>& send : input) {
      QTRY_VERIFY(watcher.RemainingMs() < 9800);
      const int before = watcher.RemainingMs();
      send();
      QVERIFY2(watcher.RemainingMs() > before, qPrintable(QString::number(watcher.RemainingMs())));
    }
  }

  void zeroTurnsWatchingOff() {
    IdleWatcher watcher;
    watcher.SetInterval(10s);
    watcher.SetInterval(0ms);
    QCOMPARE(watcher.RemainingMs(), -1);
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(watcher.RemainingMs(), -1);
  }
};

}  // namespace quillet

QTEST_MAIN(quillet::IdleWatcherTest)
#include "idle_watcher_test.moc"
