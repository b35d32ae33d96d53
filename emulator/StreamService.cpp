#include "emulator/StreamService.h"

#include "emulator/StreamDisplayWindow.h"
#include "emulator/StreamInputPlayer.h"

#include <algorithm>

StreamService::StreamService(const StreamOptions& options, QTextStream& out) : m_options(options), m_out(out)
{
    m_receiver.setFeedback(options.feedback);
    m_receiver.setPendingFrameReport(options.pendingFrames);
    m_receiver.setTimestampOrigin(options.timestampOrigin);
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
