#pragma once

#include <QString>
#include <QVector>

// What the room emulator saw on its stream connections since the last reset.
struct StreamStatistics
{
    int videoConnections = 0;    // opened with "STREAMTYPE" "VIDEO"
    int controlsConnections = 0; // opened with "STREAMTYPE" "CONTROLS"
    qint64 framesReceived = 0;
    qint64 framesDecoded = 0;
    qint64 decodeErrors = 0; // frames that gave no picture
    qint64 keyFrames = 0;
    // Frames that came on a video connection before its first key frame: a room's decoder
    // shows nothing (or garbage) for them.
    qint64 framesBeforeKeyFrame = 0;
    qint64 frameBytes = 0;
    int largestFrameBytes = 0;
    int width = 0; // of the last decoded picture
    int height = 0;
    int codec = -1; // from the last "CODEC" header
    qint64 pauses = 0;
    qint64 disconnectsReceived = 0;
    qint64 badFrames = 0; // connections closed for a length out of bounds
    qint64 mousePositions = 0;
    float lastMouseX = 0;
    float lastMouseY = 0;
    qint64 firstDecodeMs = -1; // on the receiver's monotonic clock
    qint64 lastDecodeMs = -1;
    QVector<qint64> latenciesMs; // screen to decoded picture, one per new time stamp seen

    double decodedFramesPerSecond() const
    {
        if (framesDecoded < 2 || lastDecodeMs <= firstDecodeMs)
            return 0;
        return double(framesDecoded - 1) * 1000.0 / double(lastDecodeMs - firstDecodeMs);
    }
    double megabitsPerSecond() const
    {
        if (lastDecodeMs <= firstDecodeMs)
            return 0;
        return double(frameBytes) * 8.0 / 1000.0 / double(lastDecodeMs - firstDecodeMs);
    }
    QString summaryLine() const
    {
        return QStringLiteral("stream: %1 frames, %2 decoded, %3 errors, %4 key, %5x%6, %7 fps, %8 Mbit/s, "
                              "%9 pauses, %10 mouse positions")
            .arg(framesReceived)
            .arg(framesDecoded)
            .arg(decodeErrors)
            .arg(keyFrames)
            .arg(width)
            .arg(height)
            .arg(decodedFramesPerSecond(), 0, 'f', 1)
            .arg(megabitsPerSecond(), 0, 'f', 2)
            .arg(pauses)
            .arg(mousePositions);
    }
};
