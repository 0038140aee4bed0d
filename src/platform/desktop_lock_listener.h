#pragma once
// Tells when the desktop session locks: the login manager's Lock signal for this
// session (system bus) or the screen saver coming on (session bus).

#include <QObject>
#include <QString>

class QDBusConnection;

namespace quillet {

class DesktopLockListener : public QObject {
  Q_OBJECT

 public:
  // Listens on the system and session buses, for the login session of this process.
  explicit DesktopLockListener(QObject* parent = nullptr);
  // Listens on the given connections, for the login session at `sessionPath` (none
  // when empty); for tests on a bus of their own.
  DesktopLockListener(const QDBusConnection& loginBus, const QString& sessionPath, const QDBusConnection& sessionBus,
                      QObject* parent = nullptr);

  // The login session's object path, empty when no login manager answered.
  const QString& SessionPath() const { return sessionPath_; }

 signals:
  void Locked();

 private slots:
  void OnSessionLock();
  void OnScreenSaverActiveChanged(bool active);

 private:
  void Listen(QDBusConnection loginBus, QDBusConnection sessionBus);

  QString sessionPath_;
};

}  // namespace quillet
