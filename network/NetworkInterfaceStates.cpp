/*
 * Reports every interface the system lists, counting it up only when it is both IsUp and
 * IsRunning. This is the default lister behind the explanation of a missed room.
 */
#include "network/NoRoomReason.h"

#include <QNetworkInterface>

namespace Kov::Network {

QList<NetworkInterfaceState> currentNetworkInterfaces()
{
    QList<NetworkInterfaceState> states;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        states.append(
            {interface.name(),
             flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning),
             flags.testFlag(QNetworkInterface::IsLoopBack)});
    }
    return states;
}

} // namespace Kov::Network
