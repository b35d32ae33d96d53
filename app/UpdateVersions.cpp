/*
 * Reads the application and protocol versions to send from a small text file, with the built-in
 * values used only when the file is missing.
 */
#include "app/UpdateVersions.h"

#include "app/ApplicationVersion.h"
#include "platform/RegularFile.h"

#include <QStringList>

namespace {
constexpr qint64 kMaxVersionFileBytes = 4096;
const char* const kProtocolVersion = "1.2";
} // namespace

UpdateVersions readUpdateVersions(const QString& path)
{
    const RegularFileContent file = readRegularFile(path, kMaxVersionFileBytes);
    if (file.status == RegularFileStatus::Missing)
        return {QLatin1String(ApplicationVersion), QLatin1String(kProtocolVersion)};
    // Splitting on LF and dropping a trailing CR reads CRLF files the same way, and value() gives
    // an empty text for a missing line.
    QStringList lines = QString::fromUtf8(file.content).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return {lines.value(0), lines.value(1)};
}
