#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Things a reader may find where it expects a small regular file: a FIFO that nobody writes
// to (opening it for reading waits for a writer), a link to /dev/zero (endless), a folder, a
// dangling link, a file that only its owner may write (mode 0200), and a regular file holding
// the given content followed by padding up to a given size.
enum class OddFile
{
    Fifo,
    LinkToDevZero,
    Folder,
    DanglingLink,
    WriteOnly,
    Oversized,
};
Q_DECLARE_METATYPE(OddFile)

// Puts the odd file at path; content and size are used by WriteOnly and Oversized (padded with
// blanks to size bytes). False when it could not be made.
inline bool makeOddFile(OddFile kind, const QString& path, const QByteArray& content = QByteArray(),
                        qint64 size = 0)
{
    switch (kind) {
    case OddFile::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case OddFile::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case OddFile::Folder:
        return QDir().mkpath(path);
    case OddFile::DanglingLink:
        return QFile::link(path + QStringLiteral(".nowhere"), path);
    case OddFile::WriteOnly:
    case OddFile::Oversized: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes = content;
        if (kind == OddFile::Oversized && bytes.size() < size)
            bytes.append(QByteArray(int(size - bytes.size()), ' '));
        if (file.write(bytes) != bytes.size())
            return false;
        file.close();
        return kind != OddFile::WriteOnly || file.setPermissions(QFile::WriteOwner);
    }
    }
    return false;
}

// The kind of directory entry at path and, for a regular file, its content: to check that a
// reader left it as it was (readable by the test process itself only while it is privileged
// or the file is readable).
inline QByteArray entrySnapshot(const QString& path)
{
    struct stat entry;
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return "missing";
    if (S_ISLNK(entry.st_mode))
        return "link to " + QFile::encodeName(QFile::symLinkTarget(path));
    if (S_ISFIFO(entry.st_mode))
        return "fifo";
    if (S_ISDIR(entry.st_mode))
        return "folder";
    QByteArray snapshot = "file mode " + QByteArray::number(entry.st_mode & 07777, 8) + " size " +
                          QByteArray::number(qint64(entry.st_size));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        snapshot += " content " + file.readAll();
    return snapshot;
}
