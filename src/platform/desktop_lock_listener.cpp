#include "desktop_lock_listener.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace quillet {
namespace {

constexpr char kLoginService[] = "org.freedesktop.login1";
constexpr char kLoginManagerPath[] = "/org/freedesktop/login1";
constexpr char kLoginManager[] = "org.freedesktop.login1.Manager";
constexpr char kLoginSession[] = "org.freedesktop.login1.Session";
constexpr char kScreenSaver[] = "org.freedesktop.ScreenSaver";

// The login manager's path of the session this process belongs to: by the session
// id the login set, else by the process.
QString OwnSessionPath(const QDBusConnection& bus) {
  if (!bus.isConnected()) return {};
  const auto ask = [&bus](const QString& method, const QVariant& argument) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kLoginService), QString::fromLatin1(kLoginManagerPath),
                                       QString::fromLatin1(kLoginManager), method);
    call << argument;
    // A missing login manager must not hold up the start.
    const QDBusReply<QDBusObjectPath> reply = bus.call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().path() : QString();
  };
  const QString id = qEnvironmentVariable("XDG_SESSION_ID");
  QString path = id.isEmpty() ? QString() : ask(QStringLiteral("GetSession"), id);
  if (path.isEmpty())
    path = ask(QStringLiteral("GetSessionByPID"), QVariant::fromValue(static_cast<quint32>(::getpid())));
  return path;
}

}  // namespace

DesktopLockListener::DesktopLockListener(QObject* parent) : QObject(parent) {
  const QDBusConnection system = QDBusConnection::systemBus();
  sessionPath_ = OwnSessionPath(system);
  Listen(system, QDBusConnection::sessionBus());
}

DesktopLockListener::DesktopLockListener(const QDBusConnection& loginBus, const QString& sessionPath,
                                         const QDBusConnection& sessionBus, QObject* parent)
    : QObject(parent), sessionPath_(sessionPath) {
  Listen(loginBus, sessionBus);
}

void DesktopLockListener::Listen(QDBusConnection loginBus, QDBusConnection sessionBus) {
  // The login manager alone can send as its own name on the system bus.
  if (loginBus.isConnected() && !sessionPath_.isEmpty()) {
    loginBus.connect(QString::fromLatin1(kLoginService), sessionPath_, QString::fromLatin1(kLoginSession),
                     QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
  }
  // Screen savers differ in name and path; the interface and the signal are common.
  if (sessionBus.isConnected()) {
    sessionBus.connect(QString(), QString(), QString::fromLatin1(kScreenSaver), QStringLiteral("ActiveChanged"), this,
                       SLOT(OnScreenSaverActiveChanged(bool)));
  }
}

void DesktopLockListener::OnSessionLock() { emit Locked(); }

void DesktopLockListener::OnScreenSaverActiveChanged(bool active) {
  if (active) emit Locked();
}

}  // namespace quillet
