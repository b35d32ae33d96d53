#include "network/NetworkConfigFile.h"

#include "network/KovAES.h"
#include "network/NetworkFileKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Kov::Network {

NetworkConfigLocations NetworkConfigLocations::standard()
{
    const QStringList dataLocations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QString machineData = dataLocations.value(1) + QStringLiteral("/Plivora Client");
    return {QCoreApplication::applicationDirPath(), QDir::cleanPath(machineData)};
}

QStringList networkConfigCandidates(const NetworkConfigLocations& locations)
{
    return {locations.applicationDir + QStringLiteral("/network"),
            locations.machineDataDir + QStringLiteral("/network"),
            locations.applicationDir + QStringLiteral("/network.json"),
            locations.machineDataDir + QStringLiteral("/network.json")};
}

QByteArray loadConfigFileData(const NetworkConfigLocations& locations, const QByteArray& networkFileKey)
{
    for (const QString& path : networkConfigCandidates(locations)) {
        if (!QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray content = file.readAll();
        if (path.endsWith(QLatin1String(".json")))
            return content;
        return KovAES::decrypt(content, networkFileKey);
    }
    return {};
}

QByteArray builtNetworkFileKey()
{
    return QByteArray(kBuiltNetworkFileKey);
}

} // namespace Kov::Network
