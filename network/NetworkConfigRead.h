#pragma once

#include "network/NetworkConfigFile.h"

#include <QByteArray>
#include <QString>

// Reading the network configuration file with what it came to, so that the entry window can
// say why no room is found (NoRoomReason.h) and the log can say which file was read.
namespace Kov::Network {

enum class NetworkConfigOutcome
{
    NoFile,        // none of the candidates exists: every discovery method is off
    Read,          // the first existing candidate was read (and deciphered)
    Unreadable,    // it exists but cannot be read, is not a regular file, is too large, or its
                   // plain form is not a JSON object
    NotDeciphered, // the enciphered form does not decipher into a JSON object (wrong key)
};

struct NetworkConfigRead
{
    NetworkConfigOutcome outcome = NetworkConfigOutcome::NoFile;
    QString path;       // the file that decided; empty with NoFile
    QByteArray content; // plain JSON; empty unless Read
};

// The first existing candidate of networkConfigCandidates, as loadConfigFileData reads it. Logs
// the file and the outcome to plivora.discovery, never the key nor the content.
NetworkConfigRead readNetworkConfig(const NetworkConfigLocations& locations,
                                    const QByteArray& networkFileKey);

} // namespace Kov::Network
