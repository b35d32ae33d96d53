#include "app/InstanceGuard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {
constexpr int kReadTimeoutMs = 200;
}

namespace InstanceGuard {

QString endpoint()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath(); // no runtime folder at all: still a per-user name below
    return QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(kEndpointName));
}

bool notifyRunningInstance(int connectTimeoutMs, int writeTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(endpoint(), QIODevice::ReadWrite);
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
