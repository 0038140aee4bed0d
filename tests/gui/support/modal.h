#pragma once
// Driving modal dialogs from a test: the action runs on the dialog that the code under
// test opens next, once it is shown and its event loop runs. A dialog that a test
// waits for and that never comes fails the test; so does a dialog that a test says
// must not come.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <source_location>

namespace quillet::testing {

namespace detail {

// The dialogs still awaited. A test function may end before a missing dialog's time
// is up; whatever is still awaited when the test program ends fails it then.
class AwaitedModals {
 public:
  static AwaitedModals& Instance() {
    static AwaitedModals awaited;
    return awaited;
  }
  struct Awaited {
    std::source_location where;
    QByteArray test;  // the test function and data row that waited
  };
  std::list<Awaited>::iterator Add(std::source_location where, QByteArray test) {
    return awaited_.insert(awaited_.end(), Awaited{where, std::move(test)});
  }
  void Remove(std::list<Awaited>::iterator it) { awaited_.erase(it); }
  ~AwaitedModals() {
    if (awaited_.empty()) return;
    for (const Awaited& awaited : awaited_) {
      std::fprintf(stderr, "FAIL!  : %s: the dialog awaited at %s:%u never came\n", awaited.test.constData(),
                   awaited.where.file_name(), static_cast<unsigned>(awaited.where.line()));
    }
    std::_Exit(1);
  }

 private:
  AwaitedModals() = default;
  std::list<Awaited> awaited_;
};

}  // namespace detail

// Waits (polling the event loop) for a modal dialog and runs `action` on it. The
// action usually ends the dialog. If no dialog opens within `timeoutMs`, the test
// fails; if the test ends first, the program fails at its end.
inline void OnNextModal(std::function<void(QDialog*)> action, int timeoutMs = 5000,
                        std::source_location where = std::source_location::current()) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // The test (and data row) that waits: a dialog of a later one is none of its business.
  const QByteArray test = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
  const auto awaited = detail::AwaitedModals::Instance().Add(where, test);
  QObject::connect(timer, &QTimer::timeout,
                   [timer, clock, action = std::move(action), timeoutMs, where, awaited, test] {
                     if (QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag() != test) {
                       timer->stop();  // still awaited: the program fails at its end, naming the place
                       timer->deleteLater();
                       return;
                     }
                     auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                     if (dialog == nullptr && clock->elapsed() < timeoutMs) return;
                     timer->stop();
                     timer->deleteLater();
                     detail::AwaitedModals::Instance().Remove(awaited);
                     if (dialog == nullptr) {
                       QTest::qFail("the awaited dialog never came", where.file_name(), static_cast<int>(where.line()));
                       return;
                     }
                     action(dialog);
                   });
  timer->start(10);
}

// While it lives, no new modal dialog may open (one that was open when it began
// aside): one that does fails the test and is closed.
class NoNewModal {
 public:
  explicit NoNewModal(std::source_location where = std::source_location::current())
      : before_(QApplication::activeModalWidget()) {
    QObject::connect(&timer_, &QTimer::timeout, [this, where] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (dialog == nullptr || modal == before_) return;
      QTest::qFail(qPrintable(QStringLiteral("an unexpected dialog came: \"%1\"").arg(dialog->windowTitle())),
                   where.file_name(), static_cast<int>(where.line()));
      dialog->reject();
    });
    timer_.start(10);
  }
  NoNewModal(const NoNewModal&) = delete;
  NoNewModal& operator=(const NoNewModal&) = delete;

 private:
  QPointer<QWidget> before_;
  QTimer timer_;
};

// Runs the event loop for `ms` milliseconds, during which no modal dialog may open.
inline void ExpectNoModalFor(int ms, std::source_location where = std::source_location::current()) {
  const NoNewModal none(where);
  QTest::qWait(ms);
}

// True when `condition` holds at every turn of the event loop for `ms` milliseconds:
// for checking that something does not happen.
inline bool HoldsFor(int ms, const std::function<bool()>& condition) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    if (!condition()) return false;
    QTest::qWait(10);
  }
  return condition();
}

}  // namespace quillet::testing
