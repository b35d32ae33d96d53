/*
 * Turns the ordered candidates into one decision. readNetworkConfig stops at the first candidate
 * that exists and has examine classify it as Read, Unreadable or NotDeciphered. When no candidate
 * exists it returns the default, NoFile. The suffix alone picks the form: ".json" is plain, and
 * any other name goes through decipherNetworkFile. Each decision is logged with its path to the
 * discovery category, never the key or the content.
 */
#include "network/NetworkConfigRead.h"

#include "network/NetworkLog.h"
#include "platform/JsonText.h"
#include "platform/RegularFile.h"

#include <QDebug>
#include <QFileInfo>

namespace Kov::Network {

namespace {

NetworkConfigRead examine(const QString& path, const QByteArray& networkFileKey)
{
    // The size bound and the regular-file check happen inside the read, so a FIFO or an oversized
    // file is refused without blocking or reading it whole.
    const RegularFileContent file = readRegularFile(path, kMaxNetworkConfigFileBytes);
    if (!file.isRead()) {
        // This is a plain qWarning, not the discovery category, so it prints without any logging
        // rule enabled.
        qWarning() << "network configuration file" << path << regularFileStatusText(file.status)
                   << "; discovery keeps its defaults";
        return {NetworkConfigOutcome::Unreadable, path, {}};
    }
    if (path.endsWith(QLatin1String(".json"))) {
        // An empty file is a valid "all defaults"; anything else must be one JSON object.
        if (!file.content.trimmed().isEmpty() && !JsonText::parse(file.content).isObject())
            return {NetworkConfigOutcome::Unreadable, path, {}};
        // The raw bytes are returned, so an empty or whitespace-only file is a successful Read
        // with blank content.
        return {NetworkConfigOutcome::Read, path, file.content};
    }
    // Any name without ".json", here "network", is taken as enciphered.
    const QByteArray plain = decipherNetworkFile(file.content, networkFileKey);
    if (plain.isEmpty())
        return {NetworkConfigOutcome::NotDeciphered, path, {}};
    return {NetworkConfigOutcome::Read, path, plain};
}

const char* outcomeText(NetworkConfigOutcome outcome)
{
    switch (outcome) {
    case NetworkConfigOutcome::NoFile:
        return "no file";
    case NetworkConfigOutcome::Read:
        return "read";
    case NetworkConfigOutcome::Unreadable:
        return "not readable as a configuration";
    case NetworkConfigOutcome::NotDeciphered:
        return "not deciphered (wrong or missing key)";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

} // namespace

NetworkConfigRead readNetworkConfig(const NetworkConfigLocations& locations, const QByteArray& networkFileKey)
{
    const QStringList candidates = networkConfigCandidates(locations);
    for (const QString& path : candidates) {
        // A directory or device at a candidate path also exists here. It stops the search, and
        // examine then reports it unreadable.
        if (!QFileInfo::exists(path))
            continue;
        NetworkConfigRead read = examine(path, networkFileKey);
        qCDebug(lcDiscovery).noquote() << "network configuration file" << path << outcomeText(read.outcome);
        // The first existing file decides even when it fails, hiding every later candidate.
        return read;
    }
    qCDebug(lcDiscovery).noquote() << "no network configuration file; looked for" << candidates.join(", ");
    // Default-constructed: NoFile with empty path and content.
    return {};
}

} // namespace Kov::Network
