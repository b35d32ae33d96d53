#pragma once

#include "platform/MachineFolders.h"

#include <QString>

// Points the machine-wide configuration folder (/etc/plivora-client) at a test's own folder for
// the lifetime of the object, so that no test reads the machine's real one.
class MachineConfigFolder
{
public:
    explicit MachineConfigFolder(const QString& folder) { MachineFolders::setConfigFolder(folder); }
    ~MachineConfigFolder() { MachineFolders::setConfigFolder(QString()); }
    MachineConfigFolder(const MachineConfigFolder&) = delete;
    MachineConfigFolder& operator=(const MachineConfigFolder&) = delete;
};
