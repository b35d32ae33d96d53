#include "update/ImageFile.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

bool ImageFile::open(const QString& folder)
{
    file.setFileTemplate(folder + QStringLiteral("/.download-XXXXXX"));
    if (!file.open()) // QTemporaryFile creates the file with mode 0600
        return false;
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ImageFile::append(const QByteArray& bytes)
{
    return file.isOpen() && file.write(bytes) == bytes.size();
}

bool ImageFile::commit(const QString& finalPath)
{
    if (!file.isOpen() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    // rename() replaces an existing file atomically; a folder in the way makes it fail.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(finalPath).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    file.close();
    return true;
}
