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
    StreamService(const StreamOptions& options, QTextStream& out);
    ~StreamService() override;

    bool start(const QHostAddress& address);
    QString errorString() const { return m_error.isEmpty() ? m_receiver.errorString() : m_error; }
    StreamReceiver& receiver() { return m_receiver; }

    // The status line: the statistics, and the delay figures when time stamps are read.
    static QString statusLine(const StreamStatistics& statistics);

private:
    StreamOptions m_options;
    QTextStream& m_out;
    StreamReceiver m_receiver;
    std::unique_ptr<StreamDisplayWindow> m_window;
    std::unique_ptr<StreamInputPlayer> m_inputPlayer;
    QString m_error;
    QTimer m_statusTimer;
    qint64 m_lastReportedFrames = -1;
    QTimer m_decodeDelayEnds;
    QElapsedTimer m_decodeDelayEnded;
    QList<qint64> m_framesAfterDelayMs;
};
