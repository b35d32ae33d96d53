/*
 * Finds and reads the network configuration. standard() gathers the application folder, the
 * machine-wide folders and the user's data folder. networkConfigCandidates turns them into an
 * ordered list of paths, and loadConfigFileData hands the search to readNetworkConfig, keeping
 * only the content. decipherNetworkFile is the check that every enciphered candidate passes: a
 * deciphered result counts only if it parses as a JSON object.
 */
#include "network/NetworkConfigFile.h"
#include "platform/JsonText.h"

#include "network/KovAES.h"
#include "network/NetworkConfigRead.h"
#include "network/NetworkFileKey.h"
#include "platform/MachineFolders.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

namespace Kov::Network {

NetworkConfigLocations NetworkConfigLocations::standard()
{
    QStringList machineDirs{QDir::cleanPath(MachineFolders::configFolder())};
    // cleanPath collapses the doubled separator, so a data folder given as "/usr/share/" still
    // yields one clean "/usr/share/" path with the client's folder name appended.
    for (const QString& dataDir : MachineFolders::xdgDataDirs())
        machineDirs << QDir::cleanPath(dataDir + QStringLiteral("/Plivora Client"));
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Plivora Client");
    // applicationDirPath needs the application object, which is why this must run after it is
    // created.
    return {QCoreApplication::applicationDirPath(), machineDirs, QDir::cleanPath(userData)};
}

QStringList networkConfigCandidates(const NetworkConfigLocations& locations)
{
    // All enciphered "network" paths come before any "network.json". With one machine folder M the
    // order is app/network, M/network, app/network.json, M/network.json, user/network.json, so an
    // enciphered machine file beats a plain file beside the executable.
    QStringList candidates{locations.applicationDir + QStringLiteral("/network")};
    for (const QString& folder : locations.machineDirs)
        candidates << folder + QStringLiteral("/network");
    candidates << locations.applicationDir + QStringLiteral("/network.json");
    for (const QString& folder : locations.machineDirs)
        candidates << folder + QStringLiteral("/network.json");
    // The user's folder only ever offers the plain form, and only when it is set.
    if (!locations.userDataDir.isEmpty())
        candidates << locations.userDataDir + QStringLiteral("/network.json");
    return candidates;
}

QByteArray loadConfigFileData(const NetworkConfigLocations& locations, const QByteArray& networkFileKey)
{
    // The outcome and path are dropped, so a missing file and a refused file both give empty
    // content here.
    return readNetworkConfig(locations, networkFileKey).content;
}

QByteArray decipherNetworkFile(const QByteArray& enciphered, const QByteArray& networkFileKey)
{
    const QByteArray plain = KovAES::decrypt(enciphered, networkFileKey);
    // An empty result means the decipher step failed. The object check also rejects the junk that
    // a wrong key can produce after passing the padding check.
    if (plain.isEmpty() || !JsonText::parse(plain).isObject())
        return {};
    return plain;
}

QByteArray builtNetworkFileKey()
{
    return QByteArray(kBuiltNetworkFileKey);
}

} // namespace Kov::Network
