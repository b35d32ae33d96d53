#include "app/InstanceGuard.h"
#include "platform/StartupNotification.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kReadTimeoutMs = 200;
constexpr char kStartupIdKey[] = "DESKTOP_STARTUP_ID";
constexpr char kActivationTokenKey[] = "XDG_ACTIVATION_TOKEN";

// Launchers make tokens of printable ASCII; anything else is not passed on.
bool isTokenText(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > InstanceGuard::kMaxTokenBytes)
        return false;
    for (const char c : token)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// Without a usable runtime folder: a folder of this user's own in the temporary folder, made
// private here. One that exists but is not a private folder of this user (a link, another owner,
// open to others) is not used, so nobody else can answer or occupy the endpoint.
QString privateTemporaryFolder()
{
    const uid_t uid = geteuid();
    const QString path = QDir::tempPath() + QLatin1String("/plivora-client-") + QString::number(uid);
    const QByteArray native = QFile::encodeName(path);
    mkdir(native.constData(), 0700); // an existing one is checked below
    struct stat status = {};
    if (lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != uid ||
        (status.st_mode & 077) != 0)
        return QString();
    return path;
}
} // namespace

namespace InstanceGuard {

QString endpoint()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = privateTemporaryFolder();
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(kEndpointName));
}

StartupToken startupTokenFromEnvironment(const QProcessEnvironment& environment)
{
    return {environment.value(QLatin1String(kStartupIdKey)).toLatin1(),
            environment.value(QLatin1String(kActivationTokenKey)).toLatin1()};
}

QByteArray focusMessage(const StartupToken& token)
{
    QByteArray message(kFocusMessage);
    if (isTokenText(token.startupId))
        message += QByteArray("\n") + kStartupIdKey + '=' + token.startupId;
    if (isTokenText(token.activationToken))
        message += QByteArray("\n") + kActivationTokenKey + '=' + token.activationToken;
    return message;
}

std::optional<StartupToken> parseFocusMessage(const QByteArray& message)
{
    const QList<QByteArray> lines = message.split('\n');
    if (lines.first() != kFocusMessage)
        return std::nullopt;
    StartupToken token;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const int equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (equals < 0 || !isTokenText(value))
            return std::nullopt;
        QByteArray* slot = key == kStartupIdKey         ? &token.startupId
                           : key == kActivationTokenKey ? &token.activationToken
                                                        : nullptr;
        if (!slot || !slot->isEmpty()) // unknown or repeated
            return std::nullopt;
        *slot = value;
    }
    return token;
}

bool notifyRunningInstance(const StartupToken& token, int connectTimeoutMs, int writeTimeoutMs)
{
    const QString name = endpoint();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(focusMessage(token));
    socket.waitForBytesWritten(writeTimeoutMs);
    return true;
}

} // namespace InstanceGuard

InstanceGuardServer::InstanceGuardServer(QWidget* window, QObject* parent)
    : InstanceGuardServer(window, &InstanceGuardServer::activateWithToken, parent)
{
}

InstanceGuardServer::InstanceGuardServer(QWidget* window, Activation activation, QObject* parent)
    : QObject(parent), window(window), activation(std::move(activation)), server(new QLocalServer(this))
{
    connect(server, &QLocalServer::newConnection, this, &InstanceGuardServer::sltNewConnection);
    // Only this user may connect (the runtime folder is private as well).
    server->setSocketOptions(QLocalServer::UserAccessOption);
}

InstanceGuardServer::~InstanceGuardServer()
{
    server->close();
}

bool InstanceGuardServer::listen()
{
    const QString name = InstanceGuard::endpoint();
    if (name.isEmpty())
        return false;
    if (server->listen(name))
        return true;
    // A socket file left by a crashed instance answers nobody: take its place. A live
    // instance would have answered the client side before we got here.
    if (server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (!probe.waitForConnected(100)) {
            QLocalServer::removeServer(name);
            return server->listen(name);
        }
    }
    return false;
}

bool InstanceGuardServer::isListening() const
{
    return server->isListening();
}

void InstanceGuardServer::sltNewConnection()
{
    while (QLocalSocket* connection = server->nextPendingConnection()) {
        connection->waitForReadyRead(kReadTimeoutMs);
        QByteArray bytes = connection->readAll();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        const std::optional<InstanceGuard::StartupToken> request = InstanceGuard::parseFocusMessage(bytes);
        if (request && window && window->isVisible()) {
            activation(window, *request);
            emit windowRaised();
        }
        connection->close();
        connection->deleteLater();
    }
}

void InstanceGuardServer::activateWithToken(QWidget* window, const InstanceGuard::StartupToken& token)
{
    window->activateWindow();
    window->raise();
    // On X11 the launcher waits for this id; the toolkit only ends the id of its own start.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        StartupNotification::sendRemove(token.startupId);
}
