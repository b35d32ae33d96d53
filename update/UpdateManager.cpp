#include "update/UpdateManager.h"

#include "network/TcpSocketSync.h"
#include "update/ImageFile.h"
#include "update/PrivateFolder.h"
#include "update/UpdateLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QtEndian>

#include <limits>
#include <optional>

namespace {
// A verdict is the first byte of a body that rooms keep to one byte: a longer announcement is
// refused before anything is set aside for it.
constexpr int kMaxVerdictBodyBytes = 64 * 1024;

// One exchange over the blocking framed connection: ended by the stop flag, held to the
// exchange's overall time limit, and to the room's first reply time before its first byte.
class Exchange
{
public:
    Exchange(const UpdateLimits& limits, qint64 timeLimitMs, int maxFrameBytes, const std::atomic<bool>& stop)
        : limits(limits), stop(stop), overall(timeLimitMs),
          connection(connectionLimits(limits, timeLimitMs, maxFrameBytes), systemClock(), &stop)
    {
    }

    bool open(const QHostAddress& address, quint16 port)
    {
        connection.connectToHost(address, port);
        return connection.waitForConnected(limits.connectTimeoutMs);
    }

    // The whole frame handed to the system within the write time-out.
    bool send(const QByteArray& body)
    {
        connection.sendMessage(body);
        return !stop.load(std::memory_order_acquire) && !overall.hasExpired() &&
               !connection.isDisconnected() && connection.pendingBytes() == 0;
    }

    // The room's first frame: its first byte must come within the reply time; what follows it,
    // within stallMs of the byte before.
    std::optional<QByteArray> firstFrame(int stallMs)
    {
        auto frame = connection.readFrame(remainingMs(limits.replyTimeoutMs));
        if (frame || !connection.isReplyBegun())
            return frame;
        return nextFrame(stallMs);
    }

    // The next frame, each of its bytes within stallMs of the one before.
    std::optional<QByteArray> nextFrame(int stallMs)
    {
        if (overall.hasExpired())
            return std::nullopt;
        return connection.readFrame(remainingMs(std::numeric_limits<int>::max()), stallMs);
    }

private:
    static Kov::Network::TcpSocketSync::Limits connectionLimits(const UpdateLimits& limits,
                                                                qint64 timeLimitMs, int maxFrameBytes)
    {
        Kov::Network::TcpSocketSync::Limits connection;
        connection.bodyTimeoutMs = int(qMin<qint64>(timeLimitMs, std::numeric_limits<int>::max()));
        connection.maxReplyBytes = maxFrameBytes;
        connection.writeWaitMs = limits.transferTimeoutMs;
        connection.drainStallMs = limits.transferTimeoutMs;
        return connection;
    }

    int remainingMs(int atMostMs) const { return int(qMin<qint64>(atMostMs, overall.remainingTime())); }

    const UpdateLimits& limits;
    const std::atomic<bool>& stop;
    QDeadlineTimer overall;
    Kov::Network::TcpSocketSync connection;
};
} // namespace

void UpdateManager::setApplicationInformation(const QString& name, const QString& version,
                                              const QString& protocol)
{
    applicationName = name;
    applicationVersion = version;
    protocolVersion = protocol;
}

void UpdateManager::setHost(const QHostAddress& address, unsigned short port)
{
    serverAddress = address;
    serverPort = port;
}

QString UpdateManager::getPlatformName() const
{
    return QStringLiteral(PLIVORA_UPDATE_PLATFORM_NAME);
}

bool UpdateManager::isCheckBuilt()
{
    return PLIVORA_UPDATE_CHECK != 0;
}

UpdateProtocol::ClientIdentity UpdateManager::identity() const
{
    return {applicationName, applicationVersion, protocolVersion, getPlatformName()};
}

QString UpdateManager::downloadFolder() const
{
    const QString base = temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder;
    return QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(folderName));
}

QString UpdateManager::downloadPath() const
{
    return QDir::cleanPath(downloadFolder() + QLatin1Char('/') + QLatin1String(fileName)) +
           QLatin1String(fileSuffix);
}

bool UpdateManager::checkUpdate()
{
    qCDebug(lcUpdate) << "update check at" << serverAddress.toString() << "port" << serverPort << "for"
                      << getPlatformName() << applicationVersion;
    const char* failure = exchangeCheck();
    if (failure)
        qCDebug(lcUpdate) << "update check failed:" << failure;
    else
        qCDebug(lcUpdate) << "update check answered: response" << getUpdateResponse();
    return !failure;
}

const char* UpdateManager::exchangeCheck()
{
    Exchange exchange(limits, limits.checkTimeLimitMs, kMaxVerdictBodyBytes, stopRequested);
    if (!exchange.open(serverAddress, serverPort))
        return "no connection";
    if (!exchange.send(UpdateProtocol::requestBody(UpdateProtocol::checkAction, identity())))
        return "request not sent";
    std::optional<QByteArray> answer = exchange.firstFrame(limits.replyTimeoutMs);
    if (!answer)
        return "no answer";
    while (answer && answer->isEmpty()) // keep-alives before the verdict
        answer = exchange.nextFrame(limits.replyTimeoutMs);
    if (!answer)
        return "answer cut";
    const char verdict = answer->at(0);
    if (const auto response = UpdateProtocol::responseForVerdict(static_cast<quint8>(verdict)))
        updateResponse.store(*response, std::memory_order_release);
    else
        qCDebug(lcUpdate) << "unknown verdict" << int(static_cast<quint8>(verdict)) << "ignored";
    return nullptr;
}

QString UpdateManager::downloadUpdate()
{
    return downloadUpdate(ProgressCallback());
}

QString UpdateManager::downloadUpdate(const ProgressCallback& progress)
{
    // Frame lengths above the cap are refused before their body is buffered.
    Exchange exchange(limits, limits.downloadTimeLimitMs, limits.maxFrameBytes, stopRequested);
    if (!exchange.open(serverAddress, serverPort))
        return QString();
    if (!exchange.send(UpdateProtocol::requestBody(UpdateProtocol::getAction, identity())))
        return QString();

    std::optional<QByteArray> first = exchange.firstFrame(limits.transferTimeoutMs);
    while (first && first->isEmpty()) // keep-alives before the header
        first = exchange.nextFrame(limits.transferTimeoutMs);
    if (!first)
        return QString();
    const QByteArray header = *first;
    if (header.size() < 4) // no size in it
        return QString();
    const qint64 totalBytes = qFromLittleEndian<quint32>(header.constData());
    if (totalBytes > limits.maxImageBytes)
        return QString();

    const QString folder = PrivateFolder::prepare(downloadFolder());
    ImageFile image;
    if (folder.isEmpty() || !image.open(folder))
        return QString();
    if (progress)
        progress(0, totalBytes);

    qint64 receivedBytes = 0;
    while (receivedBytes < totalBytes) {
        const std::optional<QByteArray> data = exchange.nextFrame(limits.transferTimeoutMs);
        if (!data || !image.append(*data))
            return QString();
        receivedBytes += data->size();    // the frame that crosses the total is kept whole
        if (!exchange.send(QByteArray())) // the acknowledgement: an empty frame
            return QString();
        if (progress)
            progress(receivedBytes, totalBytes);
    }
    const QString path = downloadPath();
    return image.commit(path) ? path : QString();
}
