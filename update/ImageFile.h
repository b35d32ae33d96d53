#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

// The downloaded image while it arrives: written piece by piece into a private (0600) temporary
// file beside its final name, and renamed to the final name only once complete, replacing an
// older image in one step. Dropped without a trace when not committed.
class ImageFile
{
public:
    // folder must already be private (see PrivateFolder).
    bool open(const QString& folder);
    bool append(const QByteArray& bytes);
    // Flushes and renames to finalPath. False (and nothing under finalPath changed) on failure.
    bool commit(const QString& finalPath);

private:
    QTemporaryFile file;
};
