#include "meeting/MeetingController.h"

#include "meeting/MeetingMessageType.h"
#include "meeting/MeetingMessages.h"
#include "meeting/MeetingPayloads.h"
#include "meeting/MeetingStream.h"

#include <QJsonObject>
#include <QMetaMethod>
#include <QSysInfo>
#include <QVariant>

using Kov::Network::TcpSocket;

const QStringList MeetingController::WindowSlots = {
    QStringLiteral("sltCaptureDone(QVariant)"),   QStringLiteral("sltCaptureRefused()"),
    QStringLiteral("sltCaptureGenericError()"),   QStringLiteral("sltSettingsReceived(QJsonObject)"),
    QStringLiteral("sltUpdateFluxButtonState()"), QStringLiteral("stlConnectionStopped()"),
};

QStringList MeetingController::missingWindowSlots(const QObject* window)
{
    QStringList missing;
    for (const QString& slot : WindowSlots) {
        if (!window || window->metaObject()->indexOfMethod(slot.toLatin1().constData()) < 0)
            missing.append(slot);
    }
    return missing;
}

MeetingController::MeetingController(QObject* window, MeetingStream& stream, QObject* parent)
    : QObject(parent), window(window), stream(stream)
{
    const QStringList missing = missingWindowSlots(window);
    if (!missing.isEmpty()) {
        qWarning("meeting: the window lacks %s; it gets no calls",
                 qPrintable(missing.join(QStringLiteral(", "))));
        this->window = nullptr;
    }
    socket.setConnectedCallback([this](TcpSocket* channel) { onSocketConnected(channel); });
    socket.setConnectionFailedCallback([this](TcpSocket* channel) { onSocketConnectionFailed(channel); });
    socket.setReceivePacketCallback(
        [this](TcpSocket* channel, const QByteArray& body) { onSocketMessageReceived(channel, body); });
    socket.setConnectionStoppedCallback([this](TcpSocket* channel) { onSocketConnectionStopped(channel); });
}

MeetingController::~MeetingController()
{
    // The channel's destructor (it is the last member) waits for its thread to end.
    socket.disconnectFromHost();
}

bool MeetingController::join(const QHostAddress& address, quint16 port)
{
    return socket.connectToHost(address, port);
}

void MeetingController::leave()
{
    socket.disconnectFromHost();
}

void MeetingController::sendRemoteControl(bool allowed)
{
    socket.send(MeetingMessages::remoteControlState(allowed));
}

void MeetingController::sendNewName(const QString& userName)
{
    socket.send(MeetingMessages::userNameChanged(userName));
}

void MeetingController::sendFluxMaximizeRequest()
{
    socket.send(MeetingMessages::fullscreenMaximizeRequest());
    meetingState.fullscreenRequestPending = true;
}

void MeetingController::sendFluxMinimizeRequest()
{
    socket.send(MeetingMessages::fullscreenMinimizeRequest());
}

void MeetingController::sendStreamRequest(int screenWidth, int screenHeight)
{
    socket.send(MeetingMessages::screenSize(screenWidth, screenHeight));
    socket.send(MeetingMessages::streamRequest());
}

void MeetingController::sendFileRequest(const QString& fileName)
{
    socket.send(MeetingMessages::fileRequest(fileName));
}

void MeetingController::sendFileTypeRefused(const QString& fileName)
{
    socket.send(MeetingMessages::fileTypeRefused(fileName));
}

void MeetingController::sendCaptureRequest()
{
    socket.send(MeetingMessages::captureRequest());
}

void MeetingController::sendNote(const QString& noteText)
{
    socket.send(MeetingMessages::noteMessage(noteText));
}

void MeetingController::sendWebLink(const QString& url)
{
    socket.send(MeetingMessages::webLinkMessage(url));
}

void MeetingController::onSocketConnected(TcpSocket* channel)
{
    channel->send(MeetingMessages::openingLine());
}

void MeetingController::onSocketConnectionFailed(TcpSocket*)
{
    // The stopped callback follows at once and ends the meeting.
}

void MeetingController::onSocketConnectionStopped(TcpSocket*)
{
    post("stlConnectionStopped");
}

void MeetingController::onSocketMessageReceived(TcpSocket* channel, const QByteArray& body)
{
    const auto type = MeetingPayloads::messageType(body);
    if (!type)
        return;
    switch (static_cast<MeetingMessageType>(*type)) {
    case MeetingMessageType::ServerHello:
        channel->send(MeetingMessages::clientIdentity(
            QSysInfo::machineHostName(),
            MeetingMessages::identityUserName(meetingState.userName(), qEnvironmentVariable("USER"),
                                              qEnvironmentVariable("USERNAME"))));
        break;
    case MeetingMessageType::FileRequestAccepted:
        if (const auto id = MeetingPayloads::transferId(body))
            emit sigFileRequestAccepted(*id);
        break;
    case MeetingMessageType::StreamParameters:
        startStream(*channel, body);
        break;
    case MeetingMessageType::CaptureData:
        if (window)
            QMetaObject::invokeMethod(window, "sltCaptureDone", Qt::QueuedConnection,
                                      Q_ARG(QVariant, QVariant(body.mid(4))));
        break;
    case MeetingMessageType::CaptureRefused:
        post("sltCaptureRefused");
        break;
    case MeetingMessageType::CaptureError:
        post("sltCaptureGenericError");
        break;
    case MeetingMessageType::ServerSettings:
        if (const auto settings = MeetingPayloads::serverSettingsObject(body); settings && window)
            QMetaObject::invokeMethod(window, "sltSettingsReceived", Qt::QueuedConnection,
                                      Q_ARG(QJsonObject, *settings));
        break;
    case MeetingMessageType::AcceptedFileExtensions:
        meetingState.appendAcceptedExtensions(MeetingPayloads::acceptedExtensions(body));
        break;
    case MeetingMessageType::RemoteControlQuery:
        channel->send(MeetingMessages::remoteControlState(meetingState.remoteControlAllowed));
        break;
    case MeetingMessageType::FullscreenState:
        takeFullscreenState(body);
        break;
    default:
        break; // types outside the table, and those the client only sends: no reply
    }
}

void MeetingController::startStream(TcpSocket& channel, const QByteArray& body)
{
    const auto parameters = MeetingPayloads::streamParameters(body);
    if (parameters) {
        QString address = parameters->address;
        // The room names itself by loopback: stream to where its control channel is reached.
        if (address == QLatin1String("127.0.0.1"))
            address = QString::fromStdString(channel.getDistantIP());
        const quint16 port = parameters->port;
        const quint32 id = parameters->id;
        // The facade belongs to the GUI thread: its calls go there, in order, before the
        // window's refresh posted below.
        QMetaObject::invokeMethod(
            this,
            [this, address, port, id] {
                stream.remoteInteractionActived(meetingState.remoteControlAllowed);
                stream.start();
                stream.streamTo(address, port, id, true);
            },
            Qt::QueuedConnection);
        meetingState.loading = true;
    } else {
        meetingState.loading = false;
    }
    post("sltUpdateFluxButtonState");
}

void MeetingController::takeFullscreenState(const QByteArray& body)
{
    if (const auto state = MeetingPayloads::fullscreenState(body)) {
        meetingState.fullscreenAllowedNow = state->allowedNow;
        meetingState.shownFullscreen = state->shownFullscreen;
    }
    meetingState.fullscreenRequestPending = false;
    post("sltUpdateFluxButtonState");
}

void MeetingController::post(const char* slot)
{
    if (window)
        QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
}
