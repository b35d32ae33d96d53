#include "app/InstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kReadTimeoutMs = 200;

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

bool notifyRunningInstance(int connectTimeoutMs, int writeTimeoutMs)
{
    const QString name = endpoint();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(kFocusMessage, 5);
    socket.waitForBytesWritten(writeTimeoutMs);
    return true;
}

} // namespace InstanceGuard

InstanceGuardServer::InstanceGuardServer(QWidget* window, QObject* parent)
    : QObject(parent), window(window), server(new QLocalServer(this))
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
        const QString text = QString::fromUtf8(bytes);
        if (text == QLatin1String(InstanceGuard::kFocusMessage) && window && window->isVisible()) {
            window->activateWindow();
            window->raise();
            emit windowRaised();
        }
        connection->close();
        connection->deleteLater();
    }
}
