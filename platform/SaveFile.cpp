/*
 * Writes through a QSaveFile, so the target is replaced only at commit(), after every byte went
 * out.
 */
#include "platform/SaveFile.h"

#include <QSaveFile>

bool saveFileWhole(const QString& path, const QByteArray& content, const SaveWrite& write)
{
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    const qint64 written = write ? write(target, content) : target.write(content);
    // A short count or -1 both cancel the save, so the old file stays.
    if (written != content.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}
