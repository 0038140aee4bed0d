#pragma once
// Driving modal dialogs from a test: the action runs on the dialog that the code under
// test opens next, once it is shown and its event loop runs.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace quillet::testing {

// Waits (polling the event loop) for a modal dialog and runs `action` on it. The
// action usually ends the dialog. If no dialog opens within `timeoutMs`, the action
// is not run.
inline void OnNextModal(std::function<void(QDialog*)> action, int timeoutMs = 5000) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, action = std::move(action), timeoutMs] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr && clock->elapsed() < timeoutMs) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (dialog != nullptr) action(dialog);
  });
  timer->start(10);
}

}  // namespace quillet::testing
