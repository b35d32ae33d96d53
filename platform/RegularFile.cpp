/*
 * Reads a whole file into memory within a size bound, reporting failures as a status.
 * readRegularFile() refuses anything but a regular file, checking the opened descriptor, and reads
 * in chunks so that growth after fstat still counts. readEmbeddedFile() reads through QFile, which
 * also opens the toolkit's resource paths. Every early return of readRegularFile() closes its
 * descriptor through FileDescriptor.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns one descriptor and closes it when it goes out of scope; a negative value, as from a failed
// open, is not closed.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Builds a result that holds only a status, with empty content.
RegularFileContent status(RegularFileStatus value)
{
    RegularFileContent result;
    result.status = value;
    return result;
}

} // namespace

RegularFileContent readRegularFile(const QString& path, qint64 maxBytes)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat entry;
    // lstat does not follow a final symbolic link. ENOENT or ENOTDIR mean nothing is at the path;
    // any other error counts as unreadable.
    if (::lstat(nativePath.constData(), &entry) != 0)
        return status(errno == ENOENT || errno == ENOTDIR ? RegularFileStatus::Missing
                                                          : RegularFileStatus::Unreadable);

    // Non-blocking, so that opening a FIFO returns at once; the kind is then checked on the
    // opened file itself, so a swap between the check and the open changes nothing.
    const FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return status(RegularFileStatus::Unreadable);
    struct stat opened;
    if (::fstat(file.get(), &opened) != 0)
        return status(RegularFileStatus::Unreadable);
    if (!S_ISREG(opened.st_mode))
        return status(RegularFileStatus::NotRegular);
    // Refuses early from the size at open, before any byte is read.
    if (opened.st_size > maxBytes)
        return status(RegularFileStatus::TooLarge);

    // Read until the end, but never more than one byte beyond the bound: a file that grew
    // since fstat is then seen as too large.
    QByteArray content;
    char chunk[16384];
    // The loop lets the content reach maxBytes + 1. With maxBytes 10, wanted is min(16384, 11), so
    // an 11-byte file fills the content to 11, ends the loop and reads as TooLarge.
    while (content.size() <= maxBytes) {
        const qint64 wanted = std::min<qint64>(sizeof chunk, maxBytes + 1 - content.size());
        const ssize_t got = ::read(file.get(), chunk, static_cast<size_t>(wanted));
        if (got == 0)
            break;
        if (got < 0) {
            // A read cut short by a signal is retried.
            if (errno == EINTR)
                continue;
            return status(RegularFileStatus::Unreadable);
        }
        content.append(chunk, static_cast<int>(got));
    }
    if (content.size() > maxBytes)
        return status(RegularFileStatus::TooLarge);
    RegularFileContent result;
    result.status = RegularFileStatus::Read;
    result.content = content;
    return result;
}

RegularFileContent readEmbeddedFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.exists())
        return status(RegularFileStatus::Missing);
    if (!file.open(QIODevice::ReadOnly))
        return status(RegularFileStatus::Unreadable);
    if (file.size() > maxBytes)
        return status(RegularFileStatus::TooLarge);
    RegularFileContent result;
    result.content = file.read(file.size());
    // A short read, as when the file shrank after size() was taken, counts as unreadable, and its
    // partial content is dropped.
    result.status =
        result.content.size() == file.size() ? RegularFileStatus::Read : RegularFileStatus::Unreadable;
    if (!result.isRead())
        result.content.clear();
    return result;
}

const char* regularFileStatusText(RegularFileStatus status)
{
    switch (status) {
    case RegularFileStatus::Read:
        return "read";
    case RegularFileStatus::Missing:
        return "missing";
    case RegularFileStatus::NotRegular:
        return "not a regular file";
    case RegularFileStatus::TooLarge:
        return "too large";
    case RegularFileStatus::Unreadable:
        return "unreadable";
    }
    // Reached only for a value that is none of the enumerators.
    return "unreadable";
}
