/*
 * Answers which machine-wide folders to read: the configuration folder, which a process-wide
 * override guarded by one mutex can replace, and the XDG data folders parsed from a variable's
 * value.
 */
#include "platform/MachineFolders.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace MachineFolders {

namespace {

const char* const kConfigFolder = "/etc/plivora-client";

QMutex overrideLock;
QString configOverride; // guarded by overrideLock

} // namespace

QString configFolder()
{
    QMutexLocker locker(&overrideLock);
    return configOverride.isEmpty() ? QString::fromLatin1(kConfigFolder) : configOverride;
}

void setConfigFolder(const QString& folder)
{
    QMutexLocker locker(&overrideLock);
    configOverride = folder;
}

QStringList xdgDataDirs(const QString& value)
{
    if (value.isEmpty())
        return {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QStringList folders;
    // For example, "/opt/x/:rel::/opt/x" gives only "/opt/x": the empty entry is skipped, "rel" is
    // relative, and the second entry equals the first once cleaned.
    for (const QString& entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1Char('/')))
            continue;
        const QString folder = QDir::cleanPath(entry);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList xdgDataDirs()
{
    return xdgDataDirs(qEnvironmentVariable("XDG_DATA_DIRS"));
}

} // namespace MachineFolders
