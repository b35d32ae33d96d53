#include "network/NetworkConfigDeploy.h"

#include "network/NetworkConfigFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QSaveFile>

namespace Kov::Network {

bool deployNetworkConfigFile(const QString& chosenFile, const QString& applicationDir)
{
    const RegularFileContent source = readRegularFile(chosenFile, kMaxNetworkConfigFileBytes);
    if (!source.isRead())
        return false;
    if (!QDir().mkpath(applicationDir))
        return false;
    QSaveFile target(QDir(applicationDir).filePath(QStringLiteral("network.json")));
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(source.content) != source.content.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace Kov::Network
