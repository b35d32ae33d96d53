// The questions of the session decision as this system answers them.
#include "platform/DisplayCheck.h"
#include "platform/SessionCapabilities.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The compositor's socket: WAYLAND_DISPLAY itself when it is a path, else in XDG_RUNTIME_DIR.
QByteArray waylandSocketPath(const QByteArray& waylandDisplay)
{
    if (waylandDisplay.startsWith('/'))
        return waylandDisplay;
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeFolder.isEmpty())
        return QByteArray();
    return runtimeFolder + '/' + waylandDisplay;
}

// A connection that is accepted (or queued: the compositor is there, only busy) answers.
bool waylandDisplayAnswers(const QByteArray& waylandDisplay)
{
    const QByteArray path = waylandSocketPath(waylandDisplay);
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

// Looked up where the toolkit looks for platform plugins, without making the application object.
bool waylandPlatformInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QLibraryInfo::location(QLibraryInfo::PluginsPath);
    for (const QString& folder : qAsConst(folders)) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        if (!platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// The session bus from its address, or the usual socket in the runtime folder; never the
// library's fallback, which may start a bus of its own.
QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtimeFolder + QStringLiteral("/bus");
    if (runtimeFolder.isEmpty() || !QFileInfo(socket).exists())
        return QString();
    return QStringLiteral("unix:path=") + socket;
}

// Asks the bus, not the portal: calling the portal would start it by activation.
bool portalAvailable()
{
    const QString address = sessionBusAddress();
    if (address.isEmpty())
        return false;
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString connectionName = QStringLiteral("plivora-portal-probe");
    bool available = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        const auto ask = [&bus](const QString& method, const QVariantList& arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), method);
            call.setArguments(arguments);
            const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                       ? reply.arguments().constFirst()
                       : QVariant();
        };
        if (bus.isConnected())
            available = ask(QStringLiteral("NameHasOwner"), {portal}).toBool() ||
                        ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(portal);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return available;
}

} // namespace

SessionEnvironment currentSessionEnvironment()
{
    SessionEnvironment environment;
    environment.qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
    environment.xDisplayOpens = xDisplayOpens;
    environment.waylandDisplayAnswers = waylandDisplayAnswers;
    environment.waylandPlatformInstalled = waylandPlatformInstalled;
    environment.portalAvailable = portalAvailable;
    return environment;
}
