/*
 * Reads the chosen file once under a size cap, then tries each folder in order, creating it and
 * saving the content whole as network.json. It stops at the first folder that succeeds.
 */
#include "network/NetworkConfigDeploy.h"

#include "network/NetworkConfigFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>

namespace Kov::Network {

namespace {

bool writeInto(const QString& folder, const QByteArray& content)
{
    if (!QDir().mkpath(folder))
        return false;
    return saveFileWhole(QDir(folder).filePath(QStringLiteral("network.json")), content);
}

} // namespace

QString deployNetworkConfigFile(const QString& chosenFile, const QStringList& folders)
{
    // The read comes before any folder is touched, so a file that cannot be read writes nothing
    // anywhere.
    const RegularFileContent source = readRegularFile(chosenFile, kMaxNetworkConfigFileBytes);
    if (!source.isRead())
        return QString();
    for (const QString& folder : folders) {
        // Empty folder entries are passed over, and a folder that cannot be created or written
        // falls through to the next.
        if (!folder.isEmpty() && writeInto(folder, source.content))
            return folder;
    }
    return QString();
}

} // namespace Kov::Network
