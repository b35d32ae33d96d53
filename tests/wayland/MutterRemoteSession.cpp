/*
 * Plays a user at the test desktop through Mutter's remote-desktop D-Bus interface. start creates
 * a remote-desktop session and a screen-cast session tied to it by its SessionId, records the
 * monitor, waits for the stream's PipeWire node and reads frames over a socket of its own. moveTo,
 * perform and type send pointer and key events, and settledPicture nudges the pointer until a
 * frame arrives. These use session and capture, so they need a successful start; stop, also run by
 * the destructor, releases both.
 */
#include "wayland/MutterRemoteSession.h"

#include "platform/linux/PipeWireScreenCapture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const QString mutterRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString mutterScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

// The PipeWire daemon of the session, on a socket of our own: the compositor's stream is read
// directly, without the portal (whose dialog may be the one being answered).
int connectToPipeWire()
{
    const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so refusing paths that fill sun_path keeps the terminating NUL the
    // copy relies on.
    if (path.size() >= int(sizeof(address.sun_path)))
        return -1;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // The descriptor goes to the caller on success; a failed connect closes it, and every failure
    // returns -1.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return descriptor;
    if (descriptor >= 0)
        ::close(descriptor);
    return -1;
}

bool check(const QDBusMessage& reply, const QString& what)
{
    // True for any non-error reply; an error is printed with its message and becomes false, so
    // calls chain in conditions.
    return reply.type() != QDBusMessage::ErrorMessage ||
           desktopToolFailure(what + QStringLiteral(": ") + reply.errorMessage());
}

} // namespace

bool desktopToolFailure(const QString& what)
{
    std::fprintf(stderr, "%s: %s\n",
                 qPrintable(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), qPrintable(what));
    return false;
}

MutterRemoteSession::MutterRemoteSession() = default;

MutterRemoteSession::~MutterRemoteSession()
{
    stop();
}

bool MutterRemoteSession::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return desktopToolFailure(QStringLiteral("no session bus: %1").arg(bus.lastError().message()));
    QDBusInterface remoteDesktop(mutterRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                 mutterRemoteDesktop, bus);
    const QDBusReply<QDBusObjectPath> created = remoteDesktop.call(QStringLiteral("CreateSession"));
    if (!created.isValid())
        return desktopToolFailure(
            QStringLiteral("no remote-desktop session: %1").arg(created.error().message()));
    // Kept as a member: Start, the pointer and key notifications and Stop all go to this session
    // object.
    session = std::make_unique<QDBusInterface>(mutterRemoteDesktop, created.value().path(),
                                               mutterRemoteDesktop + ".Session", bus);
    const QString sessionId = session->property("SessionId").toString();
    QDBusInterface screenCast(mutterScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
                              mutterScreenCast, bus);
    // Passing the remote-desktop session's id ties the screen cast to it, so pointer positions can
    // be given on its stream.
    const QDBusReply<QDBusObjectPath> cast =
        screenCast.call(QStringLiteral("CreateSession"),
                        QVariantMap{{QStringLiteral("remote-desktop-session-id"), sessionId}});
    if (!cast.isValid())
        return desktopToolFailure(QStringLiteral("no screen-cast session: %1").arg(cast.error().message()));
    constexpr uint cursorEmbedded = 1;
    QDBusInterface castSession(mutterScreenCast, cast.value().path(), mutterScreenCast + ".Session", bus);
    const QDBusReply<QDBusObjectPath> recorded =
        castSession.call(QStringLiteral("RecordMonitor"), QString(),
                         QVariantMap{{QStringLiteral("cursor-mode"), cursorEmbedded}});
    if (!recorded.isValid())
        return desktopToolFailure(
            QStringLiteral("the monitor cannot be recorded: %1").arg(recorded.error().message()));
    stream = recorded.value().path();
    // Subscribed before Start, because the node id arrives by this signal once the session starts.
    bus.connect(mutterScreenCast, stream, mutterScreenCast + ".Stream", QStringLiteral("PipeWireStreamAdded"),
                &nodeWatch, SLOT(added(uint)));
    if (!check(session->call(QStringLiteral("Start")),
               QStringLiteral("the remote-desktop session did not start")))
        return false;
    // Set before waiting, so stop still ends the session when no stream ever appears.
    started = true;
    QEventLoop loop;
    QObject::connect(&nodeWatch, &StreamNodeWatch::arrived, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // Waits at most five seconds for the node and skips the loop if it already arrived.
    if (nodeWatch.node == 0)
        loop.exec();
    // Without a node or a socket, capture stays empty and start fails.
    const int descriptor = nodeWatch.node != 0 ? connectToPipeWire() : -1;
    if (descriptor >= 0)
        capture = PipeWireScreenCapture::openNode(descriptor, nodeWatch.node, QPoint(0, 0));
    return capture || desktopToolFailure(QStringLiteral("the monitor's stream cannot be read"));
}

bool MutterRemoteSession::moveTo(const QPoint& point)
{
    return check(session->call(QStringLiteral("NotifyPointerMotionAbsolute"), stream, double(point.x()),
                               double(point.y())),
                 QStringLiteral("pointer motion"));
}

bool MutterRemoteSession::perform(const QVector<DesktopStep>& steps, unsigned long pauseMs)
{
    constexpr int leftButton = 272; // BTN_LEFT
    for (const DesktopStep& step : steps) {
        // Only click steps move the pointer; a key step leaves it where it is.
        if (step.keysym == 0) {
            if (!moveTo(QPoint(step.x, step.y)))
                return false;
            QThread::msleep(150); // the toolkit sees the pointer enter before the button
        }
        // Each step is a press then a release, 20 ms apart for keys and 50 ms for buttons.
        for (const bool pressed : {true, false}) {
            const QDBusMessage reply =
                step.keysym != 0 ? session->call(QStringLiteral("NotifyKeyboardKeysym"), step.keysym, pressed)
                                 : session->call(QStringLiteral("NotifyPointerButton"), leftButton, pressed);
            if (!check(reply, QStringLiteral("key or button")))
                return false;
            QThread::msleep(step.keysym != 0 ? 20 : 50);
        }
        QThread::msleep(pauseMs);
    }
    return true;
}

bool MutterRemoteSession::type(const QString& text)
{
    QVector<DesktopStep> steps;
    for (const QChar character : text) {
        // Latin-1 keysyms are the characters' codes; the rest are Unicode keysyms.
        const quint32 code = character.unicode();
        steps.append({0, 0, code >= 0x20 && code <= 0xff ? code : 0x01000000u + code});
    }
    return perform(steps, 20);
}

ScreenPixels MutterRemoteSession::settledPicture()
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Alternating between x 40 and 41 moves the embedded pointer on every attempt, so the
        // stream sends a fresh frame.
        parkedRight = !parkedRight;
        moveTo(QPoint(parkedRight ? 41 : 40, 1040));
        QThread::msleep(300);
        QCoreApplication::processEvents();
        // A null result means no frame came yet; after ten tries, about three seconds of waiting,
        // a null picture is returned.
        const ScreenPixels pixels = capture->capture(QRect(0, 0, 1920, 1080));
        if (!pixels.isNull())
            return pixels;
    }
    return {};
}

bool MutterRemoteSession::savePicture(const QString& file)
{
    const ScreenPixels pixels = settledPicture();
    // The format follows the file's suffix; a null picture or a failed save is reported and yields
    // false.
    return (!pixels.isNull() &&
            QImage(pixels.data, pixels.width, pixels.height, pixels.bytesPerLine, QImage::Format_RGB32)
                .save(file)) ||
           desktopToolFailure(QStringLiteral("the picture cannot be saved to %1").arg(file));
}

void MutterRemoteSession::stop()
{
    // Safe to call twice in a row: started is cleared, so the destructor after an explicit stop
    // sends no second Stop.
    capture.reset();
    if (started)
        session->call(QStringLiteral("Stop"));
    started = false;
}
