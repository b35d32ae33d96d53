#pragma once

#include <QString>

// The versions the update check sends. A deployment may put "version.txt" in the working folder
// to send others than the built-in ones: its first line is the application version, its second
// the protocol version. The version label keeps showing the built-in version.
struct UpdateVersions
{
    QString application;
    QString protocol;
};

// The built-in versions, replaced by those of the file at path when it exists. A file that
// exists but cannot be read (not a regular file, above 4 KiB, unreadable) or lacks a line gives
// empty texts for what it lacks.
UpdateVersions readUpdateVersions(const QString& path);
