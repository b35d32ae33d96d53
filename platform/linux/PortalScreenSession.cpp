/*
 * Runs the portal's screen-cast and remote-desktop exchange on a private D-Bus connection and then
 * carries the session's input. start() checks for the portal and issues CreateSession,
 * SelectDevices, SelectSources and Start in that order through request(). Each request blocks on a
 * PortalRequestWait that is published as currentWait, so stop() from another thread can end it.
 * The started stream's node, position and size come from the Start results, and the restore token
 * is handed back through the options. Input notifications are queued and sent one by one by a
 * thread that starts lazily, and the destructor ends the closed watch, joins that thread, closes
 * the session and drops the connection.
 */
#include "platform/linux/PortalScreenSession.h"

#include "platform/linux/PortalRequestWait.h"
#include "platform/linux/PortalSessionClosedWatch.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint kSourceMonitor = 1;
// Keyboard and pointer device bits together; the check after Start keeps remote control when
// either of them was granted.
constexpr uint kDevicesKeyboardPointer = 3;
constexpr uint kCursorEmbedded = 2;
constexpr uint kPersistUntilRevoked = 2;

// Atomic so that sessions constructed on different threads still get distinct connection names.
std::atomic<int> connectionCounter{0};

// The object path the portal gives to a request of ours: the sender without ':' and with '_'
// for '.', then the token (computed before the call so that no answer is missed).
QString requestPath(const QString& uniqueName, const QString& token)
{
    // E.g. unique name ":1.42" and token "plivora4321_1" give
    // "/org/freedesktop/portal/desktop/request/1_42/plivora4321_1".
    QString sender = uniqueName;
    sender.remove(QLatin1Char(':'));
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// Reads a structure of two ints as a size and optionally as a point; a value that is not a D-Bus
// argument yields an empty size and leaves the point untouched.
QSize readPair(const QVariant& value, QPoint* point = nullptr)
{
    if (!value.canConvert<QDBusArgument>()) {
        return QSize();
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    if (point) {
        *point = QPoint(first, second);
    }
    return QSize(first, second);
}

} // namespace

PortalScreenSession::PortalScreenSession(Options sessionOptions) : options(std::move(sessionOptions))
{
    // A connection of our own: closing it at the end takes the session down with it.
    connectionName = QStringLiteral("plivora-portal-%1").arg(connectionCounter.fetch_add(1));
    bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName));
}

PortalScreenSession::~PortalScreenSession()
{
    // The signal is disconnected before end() so no further Closed reaches the watch, which then
    // deletes itself on the main thread.
    if (closedWatch) {
        bus->disconnect(options.service, sessionHandle, kSession, QStringLiteral("Closed"), closedWatch,
                        SLOT(onClosed()));
        closedWatch->end();
        closedWatch = nullptr;
    }
    if (inputThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(inputMutex);
            // Set under the mutex so the input thread's wait predicate sees it; the thread returns
            // at once, and any input still queued is not sent.
            inputEnds = true;
        }
        inputWake.notify_one();
        inputThread.join();
    }
    // The session is closed while the connection still exists, and the connection is dropped only
    // after that.
    close();
    bus.reset();
    QDBusConnection::disconnectFromBus(connectionName);
}

const char* PortalScreenSession::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Started:
        return "started";
    case Outcome::Refused:
        return "refused";
    case Outcome::Failed:
        return "failed";
    case Outcome::NoPortal:
        return "no portal";
    case Outcome::TimedOut:
        return "timed out";
    case Outcome::Stopped:
        return "stopped";
    }
    return "failed";
}

void PortalScreenSession::stop()
{
    // Set before the lock so that a request that has not yet published its wait sees the flag at
    // its own checks.
    stopped = true;
    std::lock_guard<std::mutex> lock(waitMutex);
    if (currentWait) {
        // Queued because the wait's event loop runs on the thread inside start(), and the wait may
        // only be touched there.
        QMetaObject::invokeMethod(currentWait, "stopWaiting", Qt::QueuedConnection);
    }
}

bool PortalScreenSession::portalPresent()
{
    QDBusConnectionInterface* busInterface = bus->interface();
    if (!bus->isConnected() || !busInterface) {
        return false;
    }
    // Only a running or activatable portal: a call to an absent name would wait for nothing.
    if (busInterface->isServiceRegistered(options.service).value()) {
        return true;
    }
    const QStringList activatable = busInterface->activatableServiceNames().value();
    return activatable.contains(options.service);
}

bool PortalScreenSession::hasRemoteDesktop()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        options.service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << kRemoteDesktop << QStringLiteral("version");
    // Any normal reply, whatever its value, means the portal has the RemoteDesktop interface.
    const QDBusMessage reply = bus->call(message, QDBus::Block, options.callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalScreenSession::Answer PortalScreenSession::request(const QString& interface, const QString& method,
                                                         QList<QVariant> arguments, QVariantMap callOptions,
                                                         int timeoutMs)
{
    if (stopped) {
        return {Outcome::Stopped, {}, {}};
    }
    // The token is unique per process and request, e.g. pid 4321 and the third request give
    // "plivora4321_3".
    const QString token = QStringLiteral("plivora%1_%2").arg(::getpid()).arg(++tokenCounter);
    callOptions.insert(QStringLiteral("handle_token"), token);
    arguments.append(callOptions);

    PortalRequestWait wait(timeoutMs);
    const QString path = requestPath(bus->baseService(), token);
    // Subscribed to the predicted path before the call, so a Response that arrives right after the
    // reply is not lost.
    bus->connect(options.service, path, kRequest, QStringLiteral("Response"), &wait,
                 SLOT(onResponse(uint, QVariantMap)));
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        currentWait = &wait;
    }
    Answer answer;
    QDBusMessage message = QDBusMessage::createMethodCall(options.service, kPath, interface, method);
    message.setArguments(arguments);
    // The method call returns only the request handle, under the shorter of the two limits; the
    // real answer comes later as a Response signal.
    const QDBusMessage reply = bus->call(message, QDBus::Block, std::min(timeoutMs, options.callTimeoutMs));
    if (stopped) {
        answer.outcome = Outcome::Stopped;
    } else if (reply.type() != QDBusMessage::ReplyMessage) {
        answer.errorName = reply.errorName();
        answer.outcome = reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
                             ? Outcome::TimedOut
                             : Outcome::Failed;
    } else {
        switch (wait.wait()) {
        case PortalRequestWait::End::Answered:
            // Portal response code 0 means success, 1 means the user cancelled, and any other code
            // is treated as failure.
            answer.outcome = wait.response == 0   ? Outcome::Started
                             : wait.response == 1 ? Outcome::Refused
                                                  : Outcome::Failed;
            answer.results = wait.results;
            break;
        case PortalRequestWait::End::TimedOut:
            answer.outcome = Outcome::TimedOut;
            break;
        case PortalRequestWait::End::Stopped:
            answer.outcome = Outcome::Stopped;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        // Cleared under the lock before the wait goes out of scope, so stop() never queues a call
        // to a destroyed object.
        currentWait = nullptr;
    }
    bus->disconnect(options.service, path, kRequest, QStringLiteral("Response"), &wait,
                    SLOT(onResponse(uint, QVariantMap)));
    return answer;
}

PortalScreenSession::Outcome PortalScreenSession::start()
{
    if (!portalPresent()) {
        return Outcome::NoPortal;
    }
    // A RemoteDesktop session only when it was asked for and the portal has it; otherwise a plain
    // screen-cast session is used.
    remoteControl = options.remoteControl && hasRemoteDesktop();
    const QString sessionInterface = remoteControl ? kRemoteDesktop : kScreenCast;

    Answer answer =
        request(sessionInterface, QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), QStringLiteral("plivora%1").arg(::getpid())}},
                options.callTimeoutMs);
    if (answer.outcome != Outcome::Started) {
        return answer.outcome;
    }
    // A string in older portals, an object path in newer ones.
    const QVariant handle = answer.results.value(QStringLiteral("session_handle"));
    sessionHandle =
        handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (sessionHandle.isEmpty()) {
        return Outcome::Failed;
    }
    // Every later call names the session by its object path.
    const QVariant session = QVariant::fromValue(QDBusObjectPath(sessionHandle));

    if (remoteControl) {
        answer = request(kRemoteDesktop, QStringLiteral("SelectDevices"), {session},
                         {{QStringLiteral("types"), kDevicesKeyboardPointer}}, options.callTimeoutMs);
        if (answer.outcome != Outcome::Started) {
            return answer.outcome;
        }
    }

    QVariantMap sources{{QStringLiteral("types"), kSourceMonitor},
                        {QStringLiteral("multiple"), false},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    QDBusMessage cursorModes = QDBusMessage::createMethodCall(
        options.service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    cursorModes << kScreenCast << QStringLiteral("AvailableCursorModes");
    const QDBusMessage modes = bus->call(cursorModes, QDBus::Block, options.callTimeoutMs);
    // The embedded cursor is asked for only when the portal lists it among the available modes.
    if (modes.type() == QDBusMessage::ReplyMessage && !modes.arguments().isEmpty() &&
        (modes.arguments().first().value<QDBusVariant>().variant().toUInt() & kCursorEmbedded)) {
        sources.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    }
    const QString storedToken = options.readRestoreToken ? options.readRestoreToken() : QString();
    if (!storedToken.isEmpty()) {
        sources.insert(QStringLiteral("restore_token"), storedToken);
    }
    answer = request(kScreenCast, QStringLiteral("SelectSources"), {session}, sources, options.callTimeoutMs);
    // The retry happens only for a remote-desktop session that was refused with InvalidArgument;
    // any other error goes on to the check below.
    if (remoteControl && answer.errorName == QLatin1String("org.freedesktop.portal.Error.InvalidArgument")) {
        // Portals whose remote desktop cannot persist refuse the request: ask again without it.
        sources.remove(QStringLiteral("persist_mode"));
        sources.remove(QStringLiteral("restore_token"));
        answer =
            request(kScreenCast, QStringLiteral("SelectSources"), {session}, sources, options.callTimeoutMs);
    }
    if (answer.outcome != Outcome::Started) {
        return answer.outcome;
    }

    // Start uses the longer limit because it waits on the user's dialog; the empty string is the
    // parent window.
    answer =
        request(sessionInterface, QStringLiteral("Start"), {session, QString()}, {}, options.startTimeoutMs);
    if (answer.outcome != Outcome::Started) {
        return answer.outcome;
    }
    if (remoteControl) {
        // The user may grant fewer devices than requested, so remote control follows what Start
        // actually returned.
        remoteControl =
            (answer.results.value(QStringLiteral("devices")).toUInt() & kDevicesKeyboardPointer) != 0;
    }
    const QString newToken = answer.results.value(QStringLiteral("restore_token")).toString();
    if (!newToken.isEmpty() && options.writeRestoreToken) {
        options.writeRestoreToken(newToken);
    }
    takeStreams(answer.results);
    // Node 0 means Start gave no usable stream.
    if (node == 0) {
        return Outcome::Failed;
    }
    // The Closed watch is set up only for a session that fully started.
    watchClosed();
    return Outcome::Started;
}

void PortalScreenSession::watchClosed()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!options.closedByDesktop || !application) {
        return;
    }
    closedWatch = new PortalSessionClosedWatch(options.closedByDesktop);
    // Moved to the main thread so that onClosed, and with it the callback, run there.
    closedWatch->moveToThread(application->thread());
    bus->connect(options.service, sessionHandle, kSession, QStringLiteral("Closed"), closedWatch,
                 SLOT(onClosed()));
}

void PortalScreenSession::takeStreams(const QVariantMap& results)
{
    const QVariant streams = results.value(QStringLiteral("streams"));
    if (!streams.canConvert<QDBusArgument>()) {
        return;
    }
    const QDBusArgument list = streams.value<QDBusArgument>();
    list.beginArray();
    // The first stream is the one screen asked for.
    if (!list.atEnd()) {
        quint32 streamNode = 0;
        QVariantMap properties;
        list.beginStructure();
        list >> streamNode >> properties;
        list.endStructure();
        node = streamNode;
        readPair(properties.value(QStringLiteral("position")), &position);
        size = readPair(properties.value(QStringLiteral("size")));
    }
    // The remaining streams are read and discarded so that the array can be ended.
    while (!list.atEnd()) {
        quint32 ignoredNode = 0;
        QVariantMap ignored;
        list.beginStructure();
        list >> ignoredNode >> ignored;
        list.endStructure();
    }
    list.endArray();
}

int PortalScreenSession::openPipeWireRemote()
{
    if (sessionHandle.isEmpty() || stopped) {
        return -1;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(options.service, kPath, kScreenCast,
                                                          QStringLiteral("OpenPipeWireRemote"));
    message << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << QVariantMap();
    const QDBusMessage reply = bus->call(message, QDBus::Block, options.callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return -1;
    }
    const QDBusUnixFileDescriptor descriptor = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        return -1;
    }
    // Duplicated so that the caller owns a descriptor independent of the reply's lifetime.
    return ::dup(descriptor.fileDescriptor());
}

void PortalScreenSession::close()
{
    if (sessionHandle.isEmpty() || !bus) {
        return;
    }
    const QDBusMessage message =
        QDBusMessage::createMethodCall(options.service, sessionHandle, kSession, QStringLiteral("Close"));
    bus->call(message, QDBus::Block, options.callTimeoutMs);
    // Cleared so that a second close(), as in the destructor, does nothing.
    sessionHandle.clear();
}

void PortalScreenSession::notify(const QString& method, const QList<QVariant>& arguments)
{
    // Notifications are dropped unless remote control was granted and the session is open.
    if (!remoteControl || sessionHandle.isEmpty()) {
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(options.service, kPath, kRemoteDesktop, method);
    // Every RemoteDesktop notify starts with the session path and an empty options map.
    QList<QVariant> all{QVariant::fromValue(QDBusObjectPath(sessionHandle)), QVariantMap()};
    all.append(arguments);
    message.setArguments(all);
    // Input is never allowed to start the portal by activation.
    message.setAutoStartService(false);
    std::lock_guard<std::mutex> lock(inputMutex);
    if (!inputThread.joinable()) {
        // The sending thread starts on the first notification and is joined in the destructor.
        inputThread = std::thread([this] { sendInput(); });
    }
    if (inputQueue.size() >= kMaxQueuedInput) {
        return; // the desktop stopped answering: drop rather than grow
    }
    inputQueue.push_back(message);
    inputWake.notify_one();
}

void PortalScreenSession::sendInput()
{
    std::unique_lock<std::mutex> lock(inputMutex);
    for (;;) {
        inputWake.wait(lock, [this] { return inputEnds || !inputQueue.empty(); });
        if (inputEnds) {
            return;
        }
        // The message is copied and the lock released during the blocking call, so notify()
        // callers never wait on the portal, while messages still go out one after the other in
        // order.
        const QDBusMessage message = inputQueue.front();
        inputQueue.pop_front();
        lock.unlock();
        bus->call(message, QDBus::Block, options.callTimeoutMs);
        lock.lock();
    }
}

void PortalScreenSession::notifyPointerMotionAbsolute(double x, double y)
{
    notify(QStringLiteral("NotifyPointerMotionAbsolute"), {node, x, y});
}

void PortalScreenSession::notifyPointerButton(int linuxButton, bool pressed)
{
    // The pressed state is sent as an unsigned 1 or 0.
    notify(QStringLiteral("NotifyPointerButton"), {linuxButton, uint(pressed ? 1 : 0)});
}

void PortalScreenSession::notifyPointerAxisDiscrete(int verticalSteps)
{
    // Axis 0 is the vertical axis; positive steps scroll down.
    notify(QStringLiteral("NotifyPointerAxisDiscrete"), {uint(0), verticalSteps});
}

void PortalScreenSession::notifyKeyboardKeysym(int keysym, bool pressed)
{
    notify(QStringLiteral("NotifyKeyboardKeysym"), {keysym, uint(pressed ? 1 : 0)});
}

void PortalScreenSession::notifyKeyboardKeycode(int evdevKeycode, bool pressed)
{
    notify(QStringLiteral("NotifyKeyboardKeycode"), {evdevKeycode, uint(pressed ? 1 : 0)});
}
