#include "update/UpdateManager.h"

#include "network/FrameDecoder.h"
#include "update/ImageFile.h"
#include "update/PrivateFolder.h"
#include "update/UpdateConnection.h"
#include "update/UpdateLog.h"

#include <QDir>
#include <QtEndian>

namespace {
constexpr int kLengthBytes = 4;
const QByteArray kAcknowledgement(4, '\0'); // an empty frame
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
    // The check reads lengths and one byte, never a body: nothing is buffered by a length.
    UpdateConnection connection(stopRequested, QDeadlineTimer(limits.checkTimeLimitMs), 64 * 1024);
    if (!connection.connectTo(serverAddress, serverPort, limits.connectTimeoutMs))
        return "no connection";
    if (!connection.writeAll(UpdateProtocol::requestFrame(UpdateProtocol::checkAction, identity()),
                             limits.transferTimeoutMs))
        return "request not sent";
    if (!connection.waitForData(limits.replyTimeoutMs))
        return "no answer";
    for (;;) { // keep-alives before the verdict
        char length[kLengthBytes];
        if (!connection.readExactly(length, kLengthBytes, limits.replyTimeoutMs))
            return "answer cut";
        if (qFromLittleEndian<qint32>(length) != 0)
            break;
    }
    char verdict = 0;
    if (!connection.readExactly(&verdict, 1, limits.replyTimeoutMs))
        return "answer cut";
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
    const qint64 frameLimit = qint64(limits.maxFrameBytes) + kLengthBytes;
    UpdateConnection connection(stopRequested, QDeadlineTimer(limits.downloadTimeLimitMs), frameLimit);
    if (!connection.connectTo(serverAddress, serverPort, limits.connectTimeoutMs))
        return QString();
    if (!connection.writeAll(UpdateProtocol::requestFrame(UpdateProtocol::getAction, identity()),
                             limits.transferTimeoutMs))
        return QString();
    if (!connection.waitForData(limits.replyTimeoutMs))
        return QString();

    // Frame lengths above the cap are refused by the decoder before their body is buffered.
    FrameDecoder decoder(limits.maxFrameBytes);
    auto nextFrame = [&](QByteArray* frame) {
        for (;;) {
            switch (decoder.next(frame)) {
            case FrameDecoder::Status::Frame:
                return true;
            case FrameDecoder::Status::Error:
                return false;
            case FrameDecoder::Status::NeedMore:
            case FrameDecoder::Status::Skipped: // only with a cap per kind, which is not set here
                break;
            }
            const QByteArray bytes = connection.readSome(frameLimit, limits.transferTimeoutMs);
            if (bytes.isEmpty())
                return false;
            decoder.append(bytes);
        }
    };

    QByteArray header;
    do {
        if (!nextFrame(&header))
            return QString();
    } while (header.isEmpty()); // keep-alives before the header
    if (header.size() < 4)      // no size in it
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
        QByteArray data;
        if (!nextFrame(&data) || !image.append(data))
            return QString();
        receivedBytes += data.size(); // the frame that crosses the total is kept whole
        if (!connection.writeAll(kAcknowledgement, limits.transferTimeoutMs))
            return QString();
        if (progress)
            progress(receivedBytes, totalBytes);
    }
    const QString path = downloadPath();
    return image.commit(path) ? path : QString();
}
