#pragma once

#include "emulator/StreamOptions.h"
#include "emulator/StreamReceiver.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <memory>

class StreamDisplayWindow;
class StreamInputPlayer;

// The stream port of plivora-room-emulator: the receiver, its optional display window and a status
// line every second while streams are open. Lives on the GUI (main) thread.
class StreamService : public QObject
{
public:
    StreamService(const StreamOptions& chosen, QTextStream& output);
    ~StreamService() override;

    bool start(const QHostAddress& address);
    QString errorString() const { return error.isEmpty() ? streamReceiver.errorString() : error; }
    StreamReceiver& receiver() { return streamReceiver; }

    // The status line: the statistics, and the delay figures when time stamps are read.
    static QString statusLine(const StreamStatistics& statistics);

private:
    // The frames decoded in this long after the decode delay ended are listed.
    static constexpr int kFramesAfterDelayMs = 4000;

    void reportBacklogDrained();

    StreamOptions options;
    QTextStream& out;
    StreamReceiver streamReceiver;
    std::unique_ptr<StreamDisplayWindow> window;
    std::unique_ptr<StreamInputPlayer> inputPlayer;
    QString error;
    QTimer statusTimer;
    qint64 lastReportedFrames = -1;
    QTimer decodeDelayEnds;
    QElapsedTimer decodeDelayEnded;
    QList<qint64> framesAfterDelayMs;
    bool backlogDrainReported = false;
};
