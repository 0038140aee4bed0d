// The desktop lock listener on a bus of the test's own (run under dbus-run-session):
// the login manager's Lock for this session and the screen saver coming on lock;
// anything else does not.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "desktop_lock_listener.h"

namespace quillet {

class DesktopLockListenerTest : public QObject {
  Q_OBJECT

 private:
  static constexpr char kSessionPath[] = "/org/freedesktop/login1/session/_31";

  static bool Emit(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
                   const QVariantList& arguments = {}) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    return bus.send(signal);
  }

  static void DbusSend(const QStringList& arguments) {
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
               QStringList{QStringLiteral("--session"), QStringLiteral("--type=signal")} + arguments);
    QVERIFY(send.waitForFinished(10000));
    QCOMPARE(send.exitCode(), 0);
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      QSKIP("needs a private session bus (dbus-run-session)");
  }

  void theSessionsLockAndTheScreenSaverLock() {
    // The test's bus stands in for the system bus too; a connection of its own owns
    // the login manager's name there.
    QDBusConnection login = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("login"));
    QVERIFY(login.isConnected());
    QVERIFY(login.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    DesktopLockListener listener(bus, QString::fromLatin1(kSessionPath), bus);
    QSignalSpy locked(&listener, &DesktopLockListener::Locked);
    const QString session = QStringLiteral("org.freedesktop.login1.Session");

    // Another session's lock, then this one's, from the login manager: only the
    // second counts (one sender's signals arrive in order).
    QVERIFY(Emit(login, QStringLiteral("/org/freedesktop/login1/session/_32"), session, QStringLiteral("Lock")));
    QVERIFY(Emit(login, QString::fromLatin1(kSessionPath), session, QStringLiteral("Unlock")));
    QVERIFY(Emit(login, QString::fromLatin1(kSessionPath), session, QStringLiteral("Lock")));
    QTRY_COMPARE(locked.count(), 1);

    // A Lock from a process that is not the login manager is nothing; the screen
    // saver coming on from that same process is a lock.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    QVERIFY(Emit(impostor, QString::fromLatin1(kSessionPath), session, QStringLiteral("Lock")));
    QVERIFY(Emit(impostor, QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                 QStringLiteral("ActiveChanged"), {true}));
    QTRY_COMPARE(locked.count(), 2);

    // The screen saver going off is no lock; coming on, sent by another program, is.
    DbusSend({QStringLiteral("/org/freedesktop/ScreenSaver"),
              QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"), QStringLiteral("boolean:false")});
    DbusSend({QStringLiteral("/org/freedesktop/ScreenSaver"),
              QStringLiteral("org.freedesktop.ScreenSaver.ActiveChanged"), QStringLiteral("boolean:true")});
    QTRY_COMPARE(locked.count(), 3);

    QDBusConnection::disconnectFromBus(QStringLiteral("login"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
  }

  // Without a login manager on the bus, the listener still starts, promptly, and
  // listens to the screen saver.
  void noLoginManagerNoSession() {
    DesktopLockListener listener;
    QVERIFY(listener.SessionPath().isEmpty());
  }
};

}  // namespace quillet

QTEST_GUILESS_MAIN(quillet::DesktopLockListenerTest)
#include "desktop_lock_listener_test.moc"
