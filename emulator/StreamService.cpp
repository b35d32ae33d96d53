/*
 * Connects a StreamReceiver to the chosen options and to a text output. The constructor passes the
 * feedback, pending-frame report, time-stamp origin and decode delay to the receiver. When the
 * decode delay has a length in seconds, the first video connection starts a single-shot timer that
 * sets the delay to 0. From that moment the service logs how long the backlog takes to drain and
 * lists the decode times of the frames that follow. start loads an optional input script, listens,
 * opens an optional display window and starts a one-second status timer whose lines come from
 * statusLine.
 */
#include "emulator/StreamService.h"

#include "emulator/StreamDisplayWindow.h"
#include "emulator/StreamInputPlayer.h"

#include <algorithm>

StreamService::StreamService(const StreamOptions& chosen, QTextStream& output) : options(chosen), out(output)
{
    streamReceiver.setFeedback(options.feedback);
    streamReceiver.setPendingFrameReport(options.pendingFrames);
    streamReceiver.setTimestampOrigin(options.timestampOrigin);
    streamReceiver.setDecodeDelayMs(options.decodeDelayMs);
    // Both values must be set for the delay to end; with only decodeDelayMs the delay lasts the
    // whole run and none of the after-delay reporting below is connected.
    if (options.decodeDelayMs > 0 && options.decodeDelaySeconds > 0) {
        connect(&streamReceiver, &StreamReceiver::connectionOpened, this, [this](const QString& role) {
            // Only the first video connection starts the countdown: a later one finds the timer
            // running or decodeDelayEnded already valid, so reconnecting neither restarts nor
            // extends the delay.
            if (role != QLatin1String("VIDEO") || decodeDelayEnds.isActive() || decodeDelayEnded.isValid())
                return;
            decodeDelayEnds.start(options.decodeDelaySeconds * 1000);
        });
        decodeDelayEnds.setSingleShot(true);
        connect(&decodeDelayEnds, &QTimer::timeout, this, [this] {
            // With the delay at 0, the receiver's next pass decodes every frame received so far.
            streamReceiver.setDecodeDelayMs(0);
            // Both the drain report and the listed frame times are measured from this moment.
            decodeDelayEnded.start();
            out << "stream: decode delay ended" << Qt::endl;
            // With nothing waiting, no backlogEmptied will follow, so the drain is reported at
            // once, close to 0 ms.
            if (streamReceiver.waitingFrameCount() == 0)
                reportBacklogDrained();
            // The times of the frames that follow show how soon the client is back at its rate.
            QTimer::singleShot(kFramesAfterDelayMs, this, [this] {
                QStringList times;
                // Each entry is the elapsed time of one decoded picture, in decode order.
                for (const qint64 ms : qAsConst(framesAfterDelayMs))
                    times.append(QString::number(ms));
                out << "stream: frame times after the decode delay (ms): " << times.join(QLatin1Char(' '))
                    << Qt::endl;
            });
        });
        connect(&streamReceiver, &StreamReceiver::pictureDecoded, this, [this] {
            // Only pictures within the first kFramesAfterDelayMs (4000 ms) are kept, the same span
            // after which the list above is printed.
            if (decodeDelayEnded.isValid() && decodeDelayEnded.elapsed() <= kFramesAfterDelayMs)
                framesAfterDelayMs.append(decodeDelayEnded.elapsed());
        });
        // What the room had waiting when it sped up is its own delay, not the client's.
        connect(&streamReceiver, &StreamReceiver::backlogEmptied, this, [this] {
            // backlogEmptied also fires during the delay whenever a connection catches up; those
            // occasions are ignored here.
            if (decodeDelayEnded.isValid())
                reportBacklogDrained();
        });
    }
    connect(&streamReceiver, &StreamReceiver::eventLogged, this,
            [this](const QString& line) { out << line << Qt::endl; });
    connect(&statusTimer, &QTimer::timeout, this, [this] {
        const StreamStatistics statistics = streamReceiver.statistics();
        // The line is skipped when no frame arrived since the last one and no connection is open;
        // lastReportedFrames starts at -1, so the first tick always prints.
        if (statistics.framesReceived == lastReportedFrames && streamReceiver.openConnectionCount() == 0)
            return;
        lastReportedFrames = statistics.framesReceived;
        out << statusLine(statistics) << Qt::endl;
    });
}

StreamService::~StreamService() = default;

void StreamService::reportBacklogDrained()
{
    // The drain is reported at most once a run, whichever of the two callers comes first.
    if (backlogDrainReported)
        return;
    backlogDrainReported = true;
    out << "stream: backlog drained " << decodeDelayEnded.elapsed() << " ms after the decode delay ended"
        << Qt::endl;
}

bool StreamService::start(const QHostAddress& address)
{
    // The script is checked before listening, so a bad script fails start without opening the
    // port; setting error makes errorString return it instead of the receiver's message.
    if (!options.inputScriptPath.isEmpty()) {
        StreamInputScript script = StreamInputScript::load(options.inputScriptPath);
        if (!script.error.isEmpty()) {
            error = QStringLiteral("--stream-input-script: ") + script.error;
            return false;
        }
        inputPlayer = std::make_unique<StreamInputPlayer>(streamReceiver, std::move(script));
        connect(inputPlayer.get(), &StreamInputPlayer::packetSent, this,
                [this](const QString& tag) { out << "remote input: " << tag << " sent" << Qt::endl; });
    }
    // On this failure error stays empty, so errorString gives the receiver's reason.
    if (!streamReceiver.listen(address, options.port))
        return false;
    if (options.display) {
        window = std::make_unique<StreamDisplayWindow>(streamReceiver);
        window->show();
    }
    // Status lines begin only after a successful listen.
    statusTimer.start(1000);
    return true;
}

QString StreamService::statusLine(const StreamStatistics& statistics)
{
    QString line = statistics.summaryLine();
    // Rates between two status lines come from these times, not from the lines' own spacing.
    if (statistics.lastDecodeMs >= 0)
        line += QStringLiteral(", last decoded at %1 ms").arg(statistics.lastDecodeMs);
    if (!statistics.latenciesMs.isEmpty()) {
        // The statistics are a value, so sorting this copy leaves the receiver's list in arrival
        // order.
        QVector<qint64> sorted = statistics.latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double share) {
            // Nearest rank by index share × size, rounded down and clamped to the last: with 10
            // samples the median is index 5 and p95 index 9 (9.5 rounded down); with 1 sample both
            // are index 0.
            return sorted.at(std::min(sorted.size() - 1, int(share * double(sorted.size()))));
        };
        line += QStringLiteral(", delay median %1 ms p95 %2 ms (%3 samples)")
                    .arg(at(0.5))
                    .arg(at(0.95))
                    .arg(sorted.size());
    }
    return line;
}
