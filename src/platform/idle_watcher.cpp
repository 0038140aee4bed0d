/*
 * Restarts a single-shot timer on each key, mouse, wheel, touch or input-method event seen by an
 * application-wide event filter, so Idle fires only after a full interval without any of them.
 * SetInterval starts counting at once, and zero or less stops it.
 */
#include "idle_watcher.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillet {

IdleWatcher::IdleWatcher(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  // A coarse timer of minutes may run seconds late; the remaining time stays exact.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &IdleWatcher::Idle);
  // A QCoreApplication must exist before construction.
  QCoreApplication::instance()->installEventFilter(this);
}

IdleWatcher::~IdleWatcher() {
  // The application may already be gone when this is destroyed.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void IdleWatcher::SetInterval(std::chrono::milliseconds interval) {
  interval_ = interval;
  if (interval_.count() > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

bool IdleWatcher::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::InputMethod:
      // Input after Idle restarts the count, which gives one Idle per idle spell.
      if (interval_.count() > 0) timer_.start(interval_);
      break;
    default:
      break;
  }
  // The event is never swallowed and still reaches its target.
  return QObject::eventFilter(watched, event);
}

}  // namespace quillet
