#pragma once
// Tells when the person has left: no key and no mouse input in any of the program's
// windows for a set time.

#include <QObject>
#include <QTimer>

#include <chrono>

namespace quillet {

class IdleWatcher : public QObject {
  Q_OBJECT

 public:
  // Watches the whole application's input from its construction on.
  explicit IdleWatcher(QObject* parent = nullptr);
  ~IdleWatcher() override;

  // The time without input after which Idle comes; zero turns watching off.
  void SetInterval(std::chrono::milliseconds interval);
  std::chrono::milliseconds Interval() const { return interval_; }
  // Time left before Idle comes; -1 when watching is off or Idle came already.
  int RemainingMs() const { return timer_.remainingTime(); }

 signals:
  // Once per idle spell: the next comes only after input and a new full interval.
  void Idle();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::chrono::milliseconds interval_{0};
  QTimer timer_;
};

}  // namespace quillet
