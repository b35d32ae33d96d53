#pragma once

// What another process holds, read from /proc: its resident memory, its threads and its open
// descriptors. Linux only, as the tests that use it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>

#include <dirent.h>

namespace ProcessFootprints {

inline QByteArray statusText(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
}

// A number field of a /proc/PID/status text ("VmRSS:", "VmHWM:", "Threads:"); 0 when it is not there.
inline qint64 statusField(const QByteArray& text, const char* field)
{
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

inline qint64 residentKb(qint64 pid, const char* field = "VmRSS:")
{
    return statusField(statusText(pid), field);
}

// The entries of /proc/PID/fd; 0 when they cannot be read.
inline int openDescriptors(qint64 pid)
{
    DIR* folder = opendir(QByteArray("/proc/" + QByteArray::number(pid) + "/fd").constData());
    if (!folder)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count;
}

// The most a process held over a stretch of time: start() at its beginning, sample() as often
// as the stretch allows. The peak memory is the kernel's own high-water mark of the stretch
// (start() sets it back to the present through /proc/PID/clear_refs), or, where that cannot be
// written, the highest resident memory sampled. Threads and descriptors come and go between
// samples: those are the most sampled.
struct Footprint
{
    qint64 pid = 0;
    bool exactPeak = false; // the high-water mark was reset: the peak misses nothing
    qint64 peakKb = 0;
    int mostThreads = 0;
    int mostDescriptors = 0;
    int samples = 0;

    static Footprint start(qint64 pid)
    {
        Footprint footprint;
        footprint.pid = pid;
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        footprint.exactPeak = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
        footprint.sample();
        return footprint;
    }
    void sample()
    {
        const QByteArray status = statusText(pid);
        const qint64 kb = statusField(status, exactPeak ? "VmHWM:" : "VmRSS:");
        if (kb == 0)
            return; // the process is gone
        ++samples;
        peakKb = std::max(peakKb, kb);
        mostThreads = std::max(mostThreads, int(statusField(status, "Threads:")));
        mostDescriptors = std::max(mostDescriptors, openDescriptors(pid));
    }
    QString summary() const
    {
        return QStringLiteral("peak %1 kB%2, %3 threads, %4 descriptors at most (%5 samples)")
            .arg(peakKb)
            .arg(exactPeak ? "" : " sampled")
            .arg(mostThreads)
            .arg(mostDescriptors)
            .arg(samples);
    }
};

} // namespace ProcessFootprints
