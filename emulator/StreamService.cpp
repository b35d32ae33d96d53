#include "emulator/StreamService.h"

#include "emulator/StreamDisplayWindow.h"
#include "emulator/StreamInputPlayer.h"

#include <algorithm>

StreamService::StreamService(const StreamOptions& options, QTextStream& out) : m_options(options), m_out(out)
{
    m_receiver.setFeedback(options.feedback);
    m_receiver.setPendingFrameReport(options.pendingFrames);
    m_receiver.setTimestampOrigin(options.timestampOrigin);
    m_receiver.setDecodeDelayMs(options.decodeDelayMs);
    if (options.decodeDelayMs > 0 && options.decodeDelaySeconds > 0) {
        connect(&m_receiver, &StreamReceiver::connectionOpened, this, [this](const QString& role) {
            if (role != QLatin1String("VIDEO") || m_decodeDelayEnds.isActive() ||
                m_decodeDelayEnded.isValid())
                return;
            m_decodeDelayEnds.start(m_options.decodeDelaySeconds * 1000);
        });
        m_decodeDelayEnds.setSingleShot(true);
        connect(&m_decodeDelayEnds, &QTimer::timeout, this, [this] {
            m_receiver.setDecodeDelayMs(0);
            m_decodeDelayEnded.start();
            m_out << "stream: decode delay ended" << Qt::endl;
            // The times of the frames that follow show how soon the client is back at its rate.
            QTimer::singleShot(3000, this, [this] {
                QStringList times;
                for (const qint64 ms : qAsConst(m_framesAfterDelayMs))
                    times.append(QString::number(ms));
                m_out << "stream: frame times after the decode delay (ms): " << times.join(QLatin1Char(' '))
                      << Qt::endl;
            });
        });
        connect(&m_receiver, &StreamReceiver::pictureDecoded, this, [this] {
            if (m_decodeDelayEnded.isValid() && m_decodeDelayEnded.elapsed() <= 3000)
                m_framesAfterDelayMs.append(m_decodeDelayEnded.elapsed());
        });
    }
    connect(&m_receiver, &StreamReceiver::eventLogged, this,
            [this](const QString& line) { m_out << line << Qt::endl; });
    connect(&m_statusTimer, &QTimer::timeout, this, [this] {
        const StreamStatistics statistics = m_receiver.statistics();
        if (statistics.framesReceived == m_lastReportedFrames && m_receiver.openConnectionCount() == 0)
            return;
        m_lastReportedFrames = statistics.framesReceived;
        m_out << statusLine(statistics) << Qt::endl;
    });
}

StreamService::~StreamService() = default;

bool StreamService::start(const QHostAddress& address)
{
    if (!m_options.inputScriptPath.isEmpty()) {
        StreamInputScript script = StreamInputScript::load(m_options.inputScriptPath);
        if (!script.error.isEmpty()) {
            m_error = QStringLiteral("--stream-input-script: ") + script.error;
            return false;
        }
        m_inputPlayer = std::make_unique<StreamInputPlayer>(m_receiver, std::move(script));
        connect(m_inputPlayer.get(), &StreamInputPlayer::packetSent, this,
                [this](const QString& tag) { m_out << "remote input: " << tag << " sent" << Qt::endl; });
    }
    if (!m_receiver.listen(address, m_options.port))
        return false;
    if (m_options.display) {
        m_window = std::make_unique<StreamDisplayWindow>(m_receiver);
        m_window->show();
    }
    m_statusTimer.start(1000);
    return true;
}

QString StreamService::statusLine(const StreamStatistics& statistics)
{
    QString line = statistics.summaryLine();
    if (!statistics.latenciesMs.isEmpty()) {
        QVector<qint64> sorted = statistics.latenciesMs;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double share) {
            return sorted.at(std::min(sorted.size() - 1, int(share * double(sorted.size()))));
        };
        line += QStringLiteral(", delay median %1 ms p95 %2 ms (%3 samples)")
                    .arg(at(0.5))
                    .arg(at(0.95))
                    .arg(sorted.size());
    }
    return line;
}
