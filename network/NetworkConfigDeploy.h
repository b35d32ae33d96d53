#pragma once

#include <QString>

// Putting a plain network configuration file chosen by the user in place, as
// "<application folder>/network.json" (the third candidate of NetworkConfigFile.h: it takes
// effect at the next finder, unless an enciphered file exists). GUI thread; no content check.
namespace Kov::Network {

// Copies the chosen file unchanged into the folder, created when missing. Only a regular file
// of at most kMaxNetworkConfigFileBytes is copied: the finder ignores anything larger (and it
// would hide the machine-wide file), and a FIFO would hold up the caller. The previous file is
// replaced in one step, so a failure leaves it as it was. False when nothing was deployed.
bool deployNetworkConfigFile(const QString& chosenFile, const QString& applicationDir);

} // namespace Kov::Network
