/*
 * Fakes the desktop portal on the D-Bus session bus for tests. start() moves the object to a
 * thread of its own, opens a named connection there, and registers a unique service with the
 * object as virtual handler for the portal path and everything under it. handleMessage() records
 * each method call under a mutex, then answers it. Property reads, refused methods, notifications
 * and Close are answered directly. Every other call goes to respond(), which replies with a
 * request path and then sends a Response signal to the caller. Tests read the record from their
 * own thread through calls() or waitForCalls(). closeLatestSession() and stop() run on the fake's
 * thread through blocking queued calls.
 */
#include "FakePortal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QPoint>
#include <QSize>

#include <unistd.h>

namespace {

// A stream entry of the Start results, marshalled as a D-Bus structure of a uint node and a
// property map.
struct FakeStream
{
    uint node = 0;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FakeStream& stream)
{
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeStream& stream)
{
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(FakeStream)
Q_DECLARE_METATYPE(QList<FakeStream>)

QString FakePortal::start()
{
    // The types must be registered before any reply marshals them.
    qDBusRegisterMetaType<FakeStream>();
    qDBusRegisterMetaType<QList<FakeStream>>();
    // Without a session bus the thread is never started, so a later stop() does nothing.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return QString();
    }
    moveToThread(&thread); // the bus makes children of the object on its thread
    thread.start();
    // Both names include this object's address, so two fakes in one process neither share a
    // connection nor clash on the bus; the service name also adds the process id.
    connectionName = QStringLiteral("fake-portal-%1").arg(quintptr(this));
    serviceName =
        QStringLiteral("org.plivora.test.portal_%1_%2").arg(::getpid()).arg(quintptr(this) & 0xFFFF);
    // The connection is made on the fake's thread so that its messages are handled there.
    bool registered = false;
    // start() blocks until the lambda has run on the fake's thread, which is why the lambda can
    // write registered through its reference.
    QMetaObject::invokeMethod(
        this,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
            // The && chain stops at the first failure; SubPath hands the object calls for every
            // path below the portal root, such as request and session paths.
            registered = bus.isConnected() && bus.registerService(serviceName) &&
                         bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                                   QDBusConnection::SubPath);
        },
        Qt::BlockingQueuedConnection);
    return registered ? serviceName : QString();
}

void FakePortal::stop()
{
    if (thread.isRunning()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The connection is found again by its name; it is the one opened in start().
                QDBusConnection bus(connectionName);
                bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                     QDBusConnection::UnregisterTree);
                bus.unregisterService(serviceName);
                QDBusConnection::disconnectFromBus(connectionName);
            },
            Qt::BlockingQueuedConnection);
        // The thread is only quit after the bus teardown has finished on it.
        thread.quit();
        thread.wait();
    }
}

void FakePortal::closeLatestSession()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // sessionCounter is raised by each CreateSession, so this names the session created
            // last.
            const QString path =
                QStringLiteral("/org/freedesktop/portal/desktop/session/fake/s%1").arg(sessionCounter);
            QDBusMessage closed = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
            // Closed carries an empty details map.
            closed << QVariantMap();
            QDBusConnection(connectionName).send(closed);
        },
        Qt::BlockingQueuedConnection);
}

QList<FakePortal::Call> FakePortal::calls() const
{
    // A copy taken under the lock, so the caller holds a snapshot while the fake's thread keeps
    // appending.
    std::lock_guard<std::mutex> lock(mutex);
    return recorded;
}

bool FakePortal::waitForCalls(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Polls, while processing the caller's events, until enough calls are recorded or the time is
    // over.
    while (calls().size() < count) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QString FakePortal::introspect(const QString&) const
{
    return QString();
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Signals and replies are returned as unhandled.
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    // Only the interface's last dotted segment is kept: a Get on org.freedesktop.DBus.Properties
    // is recorded as "Properties.Get".
    const QString interface = message.interface().section(QLatin1Char('.'), -1);
    const QString method = interface + QLatin1Char('.') + message.member();
    Call call{method, message.arguments(), {}};
    // Options are taken from the last argument only when it arrived as a QDBusArgument; otherwise
    // they stay empty.
    if (!message.arguments().isEmpty()) {
        const QVariant last = message.arguments().last();
        if (last.canConvert<QDBusArgument>()) {
            call.options = qdbus_cast<QVariantMap>(last.value<QDBusArgument>());
        }
    }
    {
        // Each call is recorded before it is answered, including refused and failing ones.
        std::lock_guard<std::mutex> lock(mutex);
        recorded.append(call);
    }

    if (method == QLatin1String("Properties.Get")) {
        const QString asked = message.arguments().value(0).toString();
        // While remoteDesktop is false, any property read on an interface ending in RemoteDesktop
        // fails with UnknownInterface.
        if (asked.endsWith(QLatin1String("RemoteDesktop")) && !remoteDesktop) {
            connection.send(
                message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no such interface")));
            return true;
        }
        // AvailableCursorModes reads as 7, any other property as 1.
        const QVariant value =
            message.arguments().value(1).toString() == QLatin1String("AvailableCursorModes")
                ? QVariant(uint(7))
                : QVariant(uint(1));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
    // Matched on the member alone, so a name in failingMethods fails on every interface.
    if (failingMethods.contains(message.member())) {
        connection.send(
            message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused by the test")));
        return true;
    }
    // Notify* and Close get an empty reply and no Response signal.
    if (message.member().startsWith(QLatin1String("Notify")) || message.member() == QLatin1String("Close")) {
        connection.send(message.createReply());
        return true;
    }
    respond(connection, message, message.member());
    return true;
}

void FakePortal::respond(const QDBusConnection& connection, const QDBusMessage& message,
                         const QString& method)
{
    QVariantMap options;
    if (!message.arguments().isEmpty() && message.arguments().last().canConvert<QDBusArgument>()) {
        options = qdbus_cast<QVariantMap>(message.arguments().last().value<QDBusArgument>());
    }
    // The request path takes the caller's unique name without its colon and with dots turned into
    // underscores, so ":1.42" gives ".../request/1_42/" followed by the handle_token, or by
    // nothing when no token was passed.
    QString sender = message.service();
    sender.remove(QLatin1Char(':'));
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                                QLatin1Char('/') + options.value(QStringLiteral("handle_token")).toString();
    // The reply with the request path goes out before the Response, so the caller knows the handle
    // before the signal arrives.
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
    // Silent methods get their request path but never a Response, which leaves the caller waiting.
    if (silentMethods.contains(method)) {
        return;
    }

    QVariantMap results;
    if (method == QLatin1String("CreateSession")) {
        results.insert(
            QStringLiteral("session_handle"),
            QStringLiteral("/org/freedesktop/portal/desktop/session/fake/s%1").arg(++sessionCounter));
    } else if (method == QLatin1String("Start")) {
        // One fixed stream, node 42 at (0, 0) sized 1920x1080, and a devices value of 3; entries
        // in startResults are inserted afterwards, so they replace these defaults.
        FakeStream stream{
            42, {{QStringLiteral("position"), QPoint(0, 0)}, {QStringLiteral("size"), QSize(1920, 1080)}}};
        results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<FakeStream>{stream}));
        results.insert(QStringLiteral("devices"), uint(3));
        for (auto result = startResults.cbegin(); result != startResults.cend(); ++result) {
            results.insert(result.key(), result.value());
        }
    }
    // A targeted signal goes only to the caller's connection.
    QDBusMessage response = QDBusMessage::createTargetedSignal(
        message.service(), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"));
    // The response code is the one set for the method in responses, and 0 when none is set.
    response << responses.value(method, 0) << results;
    connection.send(response);
}
