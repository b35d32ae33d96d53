/*
 * Runs the control connection of a meeting: it connects, answers the room's queries, and hands the
 * room's answers and state to the window through slots called by name and to the stream facade.
 * Socket callbacks run on the channel's thread, so results reach the GUI thread through queued
 * invocations. Settings and stream parameters are parked under pendingMutex, and postOnce lets a
 * single queued call deliver the latest of them. Answers nobody asked for are matched against
 * captureAnswerAwaited and fileAnswersAwaited and dropped, with one warning per meeting.
 */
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

// The slots the window must offer, in the normalized signature form that indexOfMethod compares
// against.
const QStringList MeetingController::WindowSlots = {
    QStringLiteral("sltCaptureDone(QVariant)"),   QStringLiteral("sltCaptureRefused()"),
    QStringLiteral("sltCaptureGenericError()"),   QStringLiteral("sltSettingsReceived(QJsonObject)"),
    QStringLiteral("sltUpdateFluxButtonState()"), QStringLiteral("stlConnectionStopped()"),
};

QStringList MeetingController::missingWindowSlots(const QObject* window)
{
    QStringList missing;
    for (const QString& slot : WindowSlots) {
        // A null window lacks them all, so every name is returned.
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
        // A window missing even one slot is dropped as a whole, so post, callWindow and the
        // CaptureData branch see null and make no call by name.
        this->window = nullptr;
    }
    socket.setConnectedCallback([this](TcpSocket* channel) { onSocketConnected(channel); });
    socket.setConnectionFailedCallback([this](TcpSocket* channel) { onSocketConnectionFailed(channel); });
    socket.setReceivePacketCallback(
        [this](TcpSocket* channel, const QByteArray& body) { onSocketMessageReceived(channel, body); });
    socket.setConnectionStoppedCallback([this](TcpSocket* channel) { onSocketConnectionStopped(channel); });
    socket.setBodyLimit(MeetingPayloads::maxBodyBytes);
}

MeetingController::~MeetingController()
{
    // The channel's destructor (it is the last member) waits for its thread to end.
    socket.disconnectFromHost();
}

bool MeetingController::join(const QHostAddress& address, quint16 port)
{
    if (!socket.connectToHost(address, port))
        return false;
    // The channel's thread of the last meeting has ended: nothing else writes these now.
    captureAnswerAwaited = false;
    fileAnswersAwaited = 0;
    // The log flags are cleared too, so each meeting warns once more for each kind of unexpected
    // traffic; a failed connect leaves all of them as they were.
    unaskedLogged = false;
    streamIgnoredLogged = false;
    repliesHeldLogged = false;
    return true;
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
    // Marked before it goes out: the room's answer clears it and may come at once.
    meetingState.fullscreenRequestPending = true;
    socket.send(MeetingMessages::fullscreenMaximizeRequest());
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
    // Counted before sending, since the acceptance may arrive on the channel's thread before send
    // returns; each FileRequestAccepted then takes one count in takeFileAcceptance.
    ++fileAnswersAwaited;
    socket.send(MeetingMessages::fileRequest(fileName));
}

void MeetingController::sendFileTypeRefused(const QString& fileName)
{
    socket.send(MeetingMessages::fileTypeRefused(fileName));
}

void MeetingController::sendCaptureRequest()
{
    // One flag, not a count: with two requests outstanding the first answer clears it and the
    // second is taken as unasked.
    captureAnswerAwaited = true;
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
    // The window learns of every end of the connection, a failed connect included, through this
    // one slot.
    post("stlConnectionStopped");
}

void MeetingController::onSocketMessageReceived(TcpSocket* channel, const QByteArray& body)
{
    const auto type = MeetingPayloads::messageType(body);
    // A body whose type cannot be read gets no reply and changes nothing.
    if (!type)
        return;
    switch (static_cast<MeetingMessageType>(*type)) {
    case MeetingMessageType::ServerHello:
        // The identity pairs the host name with the user name that identityUserName picks from the
        // meeting's name and the USER and USERNAME variables.
        reply(*channel,
              MeetingMessages::clientIdentity(
                  QSysInfo::machineHostName(),
                  MeetingMessages::identityUserName(meetingState.userName(), qEnvironmentVariable("USER"),
                                                    qEnvironmentVariable("USERNAME"))));
        break;
    case MeetingMessageType::FileRequestAccepted:
        // takeFileAcceptance runs only after the id has parsed, so a body without an id leaves the
        // awaited count untouched.
        if (const auto id = MeetingPayloads::transferId(body); id && takeFileAcceptance())
            emit sigFileRequestAccepted(*id);
        break;
    case MeetingMessageType::StreamParameters:
        takeStreamParameters(*channel, body);
        break;
    case MeetingMessageType::CaptureData:
        // Without a window the short-circuit keeps takeAnswer from running, so the awaited flag
        // stays set; the screenshot bytes are the body after its 4-byte type.
        if (window && takeAnswer(captureAnswerAwaited, "screenshot"))
            QMetaObject::invokeMethod(window, "sltCaptureDone", Qt::QueuedConnection,
                                      Q_ARG(QVariant, QVariant(body.mid(4))));
        break;
    case MeetingMessageType::CaptureRefused:
        if (takeAnswer(captureAnswerAwaited, "screenshot refusal"))
            post("sltCaptureRefused");
        break;
    case MeetingMessageType::CaptureError:
        if (takeAnswer(captureAnswerAwaited, "screenshot error"))
            post("sltCaptureGenericError");
        break;
    case MeetingMessageType::ServerSettings:
        takeSettings(body);
        break;
    case MeetingMessageType::AcceptedFileExtensions:
        // Appended rather than replaced, so several such messages add up within a meeting.
        meetingState.appendAcceptedExtensions(
            MeetingPayloads::acceptedExtensions(body, meetingState.acceptedExtensionsRoom()));
        break;
    case MeetingMessageType::RemoteControlQuery:
        // Sent through reply, so a room that does not read its answers stops getting them.
        reply(*channel, MeetingMessages::remoteControlState(meetingState.remoteControlAllowed));
        break;
    case MeetingMessageType::FullscreenState:
        takeFullscreenState(body);
        break;
    default:
        break; // types outside the table, and those the client only sends: no reply
    }
}

void MeetingController::reply(TcpSocket& channel, const QByteArray& body)
{
    // Once kMaxQueuedBodiesForReply bodies wait in the channel the room's queries go unanswered,
    // so a room that asks without reading cannot grow the queue without bound; the user's own
    // sends go through socket.send and skip this check.
    if (channel.queuedBodyCount() >= kMaxQueuedBodiesForReply) {
        logOnce(repliesHeldLogged, "meeting: the room does not read its answers; its queries go unanswered");
        return;
    }
    channel.send(body);
}

bool MeetingController::takeAnswer(std::atomic<bool>& awaited, const char* what)
{
    // exchange clears the flag and reports its old value in one step, so two answers racing for
    // one request cannot both be taken.
    if (awaited.exchange(false))
        return true;
    if (!unaskedLogged.exchange(true))
        qWarning("meeting: the room sent a %s nobody asked for; such answers are ignored", what);
    return false;
}

bool MeetingController::takeFileAcceptance()
{
    // compare_exchange_weak reloads awaited when it fails, so a concurrent change or a spurious
    // failure only retries, and the count never drops below zero: with 2 awaited, two acceptances
    // take it to 1 and then 0, and a third is refused.
    int awaited = fileAnswersAwaited.load();
    while (awaited > 0) {
        if (fileAnswersAwaited.compare_exchange_weak(awaited, awaited - 1))
            return true;
    }
    // unaskedLogged is shared with takeAnswer, so only the first unasked answer of any kind in a
    // meeting is logged.
    if (!unaskedLogged.exchange(true))
        qWarning("meeting: the room sent a file acceptance nobody asked for; such answers are ignored");
    return false;
}

void MeetingController::takeSettings(const QByteArray& body)
{
    const auto settings = MeetingPayloads::serverSettingsObject(body);
    // Without a window there is no one to deliver settings to, so nothing is parked.
    if (!settings || !window)
        return;
    {
        std::lock_guard<std::mutex> locker(pendingMutex);
        // Settings arriving before the queued call runs overwrite this, so the call delivers only
        // the newest.
        pendingSettings = *settings;
    }
    postOnce(settingsPosted, [this] {
        std::optional<QJsonObject> latest;
        {
            std::lock_guard<std::mutex> locker(pendingMutex);
            latest.swap(pendingSettings);
        }
        // The call runs on the controller's thread through the queued postOnce, which is why the
        // slot is invoked directly here.
        if (latest && window)
            QMetaObject::invokeMethod(window, "sltSettingsReceived", Qt::DirectConnection,
                                      Q_ARG(QJsonObject, *latest));
    });
}

void MeetingController::takeStreamParameters(TcpSocket& channel, const QByteArray& body)
{
    const auto parameters = MeetingPayloads::streamParameters(body);
    if (!parameters) {
        // Unreadable parameters end the loading state and refresh the buttons, so the window does
        // not go on waiting for a stream.
        meetingState.loading = false;
        postRefresh();
        return;
    }
    StreamTarget target{parameters->address, parameters->port, parameters->id};
    // The room names itself by loopback: stream to where its control channel is reached.
    if (target.address == QLatin1String("127.0.0.1"))
        target.address = QString::fromStdString(channel.getDistantIP());
    {
        std::lock_guard<std::mutex> locker(pendingMutex);
        // Newer parameters replace any not yet taken, as with settings.
        pendingStream = target;
    }
    // The facade belongs to the GUI thread: its calls go there, before the window's refresh.
    postOnce(streamPosted, [this] { startStream(); });
}

void MeetingController::startStream()
{
    std::optional<StreamTarget> target;
    {
        std::lock_guard<std::mutex> locker(pendingMutex);
        target.swap(pendingStream);
    }
    if (!target)
        return;
    // Parameters arriving while a stream is open are dropped and logged once per meeting; the
    // refresh is posted either way.
    if (stream.isStreaming()) {
        logOnce(streamIgnoredLogged, "meeting: stream parameters while a stream is open, ignored");
    } else {
        stream.remoteInteractionActived(meetingState.remoteControlAllowed);
        stream.start();
        stream.streamTo(target->address, target->port, target->id, true);
        meetingState.loading = true;
    }
    postRefresh();
}

void MeetingController::takeFullscreenState(const QByteArray& body)
{
    if (const auto state = MeetingPayloads::fullscreenState(body)) {
        meetingState.fullscreenAllowedNow = state->allowedNow;
        meetingState.shownFullscreen = state->shownFullscreen;
    }
    // Cleared even when the body cannot be read, so an unreadable answer still ends the pending
    // request.
    meetingState.fullscreenRequestPending = false;
    postRefresh();
}

void MeetingController::post(const char* slot)
{
    if (window)
        QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
}

void MeetingController::postOnce(std::atomic<bool>& posted, std::function<void()> call)
{
    // At most one call per flag waits in the queue: a later postOnce is dropped until that call
    // runs, which is why callers park their data first.
    if (posted.exchange(true))
        return;
    // Queued on this object, so the call runs on the controller's thread; posted is captured by
    // reference, which holds here because every flag passed in is a member.
    QMetaObject::invokeMethod(
        this,
        [&posted, call = std::move(call)] {
            // Cleared first: what arrives while the call runs posts the next one.
            posted = false;
            call();
        },
        Qt::QueuedConnection);
}

void MeetingController::postRefresh()
{
    // A burst of refresh requests collapses into one sltUpdateFluxButtonState call.
    postOnce(refreshPosted, [this] { callWindow("sltUpdateFluxButtonState"); });
}

void MeetingController::callWindow(const char* slot)
{
    // Direct, unlike post: its only caller is postRefresh's call, which already runs on the
    // controller's thread.
    if (window)
        QMetaObject::invokeMethod(window, slot, Qt::DirectConnection);
}

void MeetingController::logOnce(std::atomic<bool>& logged, const char* message)
{
    // join clears these flags, so each message is logged at most once per meeting.
    if (!logged.exchange(true))
        qWarning("%s", message);
}
