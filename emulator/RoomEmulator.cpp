/*
 * Runs one emulated room on a UDP socket for discovery and a ConnectionDispatcher for TCP. The
 * constructor wires the dispatcher signals to log() and registers the CODE_TEST answer, and
 * start() binds both sockets. readDiscoveryRequests() and answerCodeTest() answer requests from
 * the current RoomSettings and Misbehaviour, which the setters change in place, so each request
 * reads the values set when it arrives. Every event leaves through log() as eventLogged.
 */
#include "emulator/RoomEmulator.h"

#include "emulator/CodeTestReply.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/DiscoveryDatagram.h"
#include "emulator/PrintableText.h"

#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Datagrams are read into a buffer of this size; anything longer is no request anyway.
constexpr qint64 maxDatagramBytes = 1024;

QString endpoint(const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}
} // namespace

RoomEmulator::RoomEmulator(const RoomSettings& settings, QObject* parent)
    : QObject(parent), room(settings), udp(this), tcp(this)
{
    // Binding and datagrams go straight to the address, whatever application proxy is configured.
    udp.setProxy(QNetworkProxy::NoProxy);
    connect(&udp, &QUdpSocket::readyRead, this, &RoomEmulator::readDiscoveryRequests);

    tcp.setHandler(ConnectionTypes::codeTest,
                   [this](const OpenedConnection& connection) { answerCodeTest(connection); });
    connect(&tcp, &ConnectionDispatcher::connectionAccepted, this,
            [this](const QString& peer) { log(QStringLiteral("tcp %1 accepted").arg(peer)); });
    connect(&tcp, &ConnectionDispatcher::connectionOpened, this,
            [this](const QString& type, const QString& peer) {
                log(QStringLiteral("tcp %1 opened %2").arg(peer, type));
            });
    connect(&tcp, &ConnectionDispatcher::connectionRefused, this,
            [this](const QString& reason, const QString& peer) {
                log(QStringLiteral("tcp %1 refused: %2").arg(peer, reason));
            });
    connect(&tcp, &ConnectionDispatcher::connectionClosed, this,
            [this](const QString& type, const QString& peer) {
                log(QStringLiteral("tcp %1 closed %2")
                        .arg(peer, type.isEmpty() ? QStringLiteral("(no type)") : type));
            });
}

RoomEmulator::~RoomEmulator()
{
    // Connections aborted during destruction then emit no closed lines through a half-destroyed
    // emulator.
    tcp.blockSignals(true);
    stop();
}

bool RoomEmulator::start()
{
    // A second start() while running leaves both sockets as they are.
    if (running)
        return true;
    error.clear();
    // DontShareAddress is why a second room on the same address and port fails here instead of
    // splitting the requests.
    if (!udp.bind(room.address, room.discoveryPort, QAbstractSocket::DontShareAddress)) {
        error = QStringLiteral("cannot bind UDP %1: %2")
                    .arg(endpoint(room.address, room.discoveryPort), udp.errorString());
        udp.close();
        return false;
    }
    if (!tcp.listen(room.address, room.tcpPort)) {
        error = QStringLiteral("cannot listen on TCP %1: %2")
                    .arg(endpoint(room.address, room.tcpPort), tcp.errorString());
        // Releasing the UDP port keeps the promise that a failed start() leaves nothing bound.
        udp.close();
        return false;
    }
    // Applied at start and again in setMisbehaviour(), so the dispatcher always follows the
    // current faults.
    tcp.setCloseAfterAccept(faults.closeAfterAccept);
    running = true;
    log(QStringLiteral("room \"%1\" id %2 kind %3 code %4 on %5, discovery on UDP %6")
            .arg(room.name)
            .arg(room.id)
            .arg(room.kind)
            .arg(room.code, endpoint(room.address, tcpPort()))
            .arg(discoveryPort()));
    return true;
}

void RoomEmulator::stop()
{
    if (!running)
        return;
    running = false;
    udp.close();
    tcp.close();
    log(QStringLiteral("stopped"));
}

quint16 RoomEmulator::tcpPort() const
{
    // With tcpPort 0 in the settings, this reports the port the system actually picked.
    return running ? tcp.serverPort() : 0;
}

quint16 RoomEmulator::discoveryPort() const
{
    return running ? udp.localPort() : 0;
}

void RoomEmulator::setCode(const QString& code)
{
    room.code = code;
    log(QStringLiteral("code is now %1").arg(code));
}

void RoomEmulator::setName(const QString& name)
{
    room.name = name;
    log(QStringLiteral("name is now \"%1\"").arg(name));
}

void RoomEmulator::setUsersCount(int usersCount)
{
    room.usersCount = usersCount;
    log(QStringLiteral("users count is now %1").arg(usersCount));
}

void RoomEmulator::setMaxUsersCount(int maxUsersCount)
{
    room.maxUsersCount = maxUsersCount;
    log(QStringLiteral("maximum users count is now %1").arg(maxUsersCount));
}

void RoomEmulator::setMisbehaviour(const Misbehaviour& newFaults)
{
    faults = newFaults;
    tcp.setCloseAfterAccept(faults.closeAfterAccept);
}

void RoomEmulator::setConnectionHandler(const QString& connectionType, ConnectionHandler handler)
{
    tcp.setHandler(connectionType, std::move(handler));
}

void RoomEmulator::readDiscoveryRequests()
{
    // Drains every pending datagram in one call; each is handled independently and a bad one only
    // skips itself.
    while (udp.hasPendingDatagrams()) {
        // Anything beyond maxDatagramBytes is cut off here before parsing.
        const QNetworkDatagram datagram = udp.receiveDatagram(maxDatagramBytes);
        const auto code = DiscoveryDatagram::requestedCode(datagram.data());
        const QHostAddress sender = datagram.senderAddress();
        const quint16 senderPort = static_cast<quint16>(datagram.senderPort());
        const QString peer = endpoint(sender, senderPort);
        if (!code) {
            log(QStringLiteral("udp %1 ignored a datagram of %2 bytes")
                    .arg(peer)
                    .arg(datagram.data().size()));
            continue;
        }
        // The code is shown cut and with control characters replaced, because it comes from the
        // peer.
        const QString shownCode = printableText(QString::fromUtf8(*code));
        if (faults.silentDiscovery) {
            log(QStringLiteral("udp %1 asked for %2: silent").arg(peer, shownCode));
            emit discoveryRequestHandled(peer, false);
            continue;
        }
        // Compares against the room code in its on-wire form, so case and bytes must match
        // exactly.
        if (*code != DiscoveryDatagram::codeField(room.code)) {
            log(QStringLiteral("udp %1 asked for %2: not this room").arg(peer, shownCode));
            emit discoveryRequestHandled(peer, false);
            continue;
        }
        QByteArray reply = DiscoveryDatagram::buildReply(room, tcpPort());
        // Sizes the reply to the requested length: with a 288-byte reply, 100 sends the first 100
        // bytes and 400 appends 112 zero bytes. A negative value becomes 0 and sends an empty
        // datagram.
        const int wantedBytes = qMax(0, faults.discoveryReplyBytes);
        if (wantedBytes < reply.size())
            reply.truncate(wantedBytes);
        else
            reply.append(QByteArray(wantedBytes - reply.size(), '\0'));
        udp.writeDatagram(reply, sender, senderPort);
        log(QStringLiteral("udp %1 asked for %2: answered with %3 bytes")
                .arg(peer, shownCode)
                .arg(reply.size()));
        emit discoveryRequestHandled(peer, true);
    }
}

void RoomEmulator::answerCodeTest(const OpenedConnection& connection)
{
    // The reply is built and codeTestRequested emitted even when the answer is withheld, so a test
    // can see that the request arrived.
    const QJsonObject reply = CodeTestReply::build(room, connection.opening);
    const bool valid = reply.value(QStringLiteral("is_valid")).toBool();
    const QString asked = printableText(connection.opening.value(QStringLiteral("code_to_test")).toString());
    log(QStringLiteral("code test for %1: %2").arg(asked, valid ? "valid" : "not valid"));
    emit codeTestRequested(valid);
    if (faults.codeTestTiming == CodeTestTiming::Never) {
        log(QStringLiteral("code test left unanswered"));
        return;
    }

    const QByteArray bytes =
        CodeTestReply::frames(QJsonDocument(reply).toJson(QJsonDocument::Compact), faults.codeTestFraming,
                              faults.emptyFrameBeforeCodeTestReply);
    const bool leaveOpen = CodeTestReply::leavesConnectionOpen(faults.codeTestFraming);
    // The QPointer and the state check in send cover a client that disconnects or is deleted
    // during a Late delay.
    QPointer<QTcpSocket> socket(connection.socket);
    auto send = [this, socket, bytes, leaveOpen, valid] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(bytes);
        // The client closes after the reply; closing here too frees the slot of a slow client.
        if (!leaveOpen)
            socket->disconnectFromHost();
        log(QStringLiteral("code test answered with %1 bytes").arg(bytes.size()));
        emit codeTestAnswered(valid);
    };
    if (faults.codeTestTiming == CodeTestTiming::Late)
        QTimer::singleShot(faults.codeTestDelayMs, connection.socket, send);
    else
        send();
}

void RoomEmulator::log(const QString& line)
{
    emit eventLogged(line);
}
