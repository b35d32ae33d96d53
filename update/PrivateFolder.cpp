/*
 * Creates or adopts the folder, then checks with lstat what really stands there, and narrows its
 * mode to 0700 only when it differs.
 */
#include "update/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

QString prepare(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is not trusted here; the lstat checks below decide whether it is
    // acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat entry;
    if (::lstat(native.constData(), &entry) != 0)
        return QString();
    if (!S_ISDIR(entry.st_mode) || entry.st_uid != ::geteuid()) // lstat: a link is no folder
        return QString();
    if ((entry.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return path;
}

} // namespace PrivateFolder
