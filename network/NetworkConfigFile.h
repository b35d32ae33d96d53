#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Locating and reading the network configuration file (format: network/NetworkConfig.h).
//
// These folders are searched:
//   application folder    the folder of the running executable
//   machine-wide folders  first the machine's configuration folder "/etc/plivora-client", then
//                         "<folder>/Plivora Client" for every folder of XDG_DATA_DIRS in order
//                         (by default "/usr/local/share", then "/usr/share"), normalised
//   user's folder         "<writable generic data location>/Plivora Client", normalised, by
//                         default "~/.local/share/Plivora Client": where the preferences import a
//                         file when the application folder is not writable (an installed client)
// The first of these files that exists is read; the others are ignored:
//   1. <application folder>/network        enciphered
//   2. <each machine-wide folder>/network  enciphered, in the order above
//   3. <application folder>/network.json   plain JSON
//   4. <each machine-wide folder>/network.json  plain JSON, in the order above
//   5. <user's folder>/network.json        plain JSON (last: an administrator's file wins)
// The form follows from the file name alone. A file that exists but cannot be read, or an
// enciphered file that cannot be deciphered into a JSON object, gives empty content (so the defaults apply)
// and still hides the files after it. So does one that is not a regular file (a FIFO, a device, or a link to
// one) or that is larger than kMaxNetworkConfigFileBytes: it is never waited on nor read beyond that bound.
namespace Kov::Network {

// A few thousand server entries at most; a deployed file is a few hundred bytes.
constexpr qint64 kMaxNetworkConfigFileBytes = 1024 * 1024;

struct NetworkConfigLocations
{
    QString applicationDir;
    QStringList machineDirs; // in the order they are searched
    QString userDataDir;     // empty: no fifth candidate

    // The folders of this installation; call after the application object exists.
    static NetworkConfigLocations standard();
};

// The candidates in the order above.
QStringList networkConfigCandidates(const NetworkConfigLocations& locations);

// The content of the first existing candidate, deciphered with the key for "network".
QByteArray loadConfigFileData(const NetworkConfigLocations& locations, const QByteArray& networkFileKey);

// The plain JSON of an enciphered file; empty when it cannot be deciphered or the result is not
// a JSON object (a wrong key passes the padding check about once in 256 tries and gives junk).
QByteArray decipherNetworkFile(const QByteArray& enciphered, const QByteArray& networkFileKey);

// The key set by the build (PLIVORA_NETWORK_FILE_KEY); empty when the deployer set none.
QByteArray builtNetworkFileKey();

} // namespace Kov::Network
