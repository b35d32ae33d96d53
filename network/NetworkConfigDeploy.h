#pragma once

#include <QString>
#include <QStringList>

// Putting a plain network configuration file chosen by the user in place, as "network.json" in
// the first folder where it can be written: the application folder (the third candidate of
// NetworkConfigFile.h), then the user's folder (the fifth), for an installed client whose
// application folder the user cannot write. It takes effect at the next finder, unless a file
// earlier in the search order exists. GUI thread; no content check.
namespace Kov::Network {

// Copies the chosen file unchanged into the folder, created when missing. Only a regular file
// of at most kMaxNetworkConfigFileBytes is copied: the finder ignores anything larger (and it
// would hide the files after it), and a FIFO would hold up the caller. The previous file is
// replaced in one step, so a failure leaves it as it was. The folder written; empty when
// nothing was deployed.
QString deployNetworkConfigFile(const QString& chosenFile, const QStringList& folders);

} // namespace Kov::Network
