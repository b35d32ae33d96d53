#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace Kov::Network {

// One discovered server, copied by value between the finder and the windows. Two items are
// the same server when ipAddress, port and id are all equal.
struct ServerItem
{
    QString name;
    QString ipAddress; // dotted IPv4 text
    quint16 port = 0;  // TCP port of code validation and of the control channel
    quint16 type = 0;  // server kind
    QDateTime lastSeen;
    QDateTime discoveredAt; // null for items created by a code validation
    QString id;
    qint32 usersCount = 0;
    qint32 maxUsersCount = 0;
};

} // namespace Kov::Network
