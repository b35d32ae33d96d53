#include "network/NetworkConfigDeploy.h"

#include "network/NetworkConfigFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QSaveFile>

namespace Kov::Network {

namespace {

bool writeInto(const QString& folder, const QByteArray& content)
{
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile target(QDir(folder).filePath(QStringLiteral("network.json")));
    if (!target.open(QIODevice::WriteOnly))
        return false;
    if (target.write(content) != content.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

} // namespace

QString deployNetworkConfigFile(const QString& chosenFile, const QStringList& folders)
{
    const RegularFileContent source = readRegularFile(chosenFile, kMaxNetworkConfigFileBytes);
    if (!source.isRead())
        return QString();
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && writeInto(folder, source.content))
            return folder;
    }
    return QString();
}

} // namespace Kov::Network
