#pragma once

// A room on a loopback address of its own, in the test's process and event loop, that answers
// like a room until it is told to misbehave on one kind of exchange: the discovery reply, the code
// test, the control channel, the update check, the update download or a file transfer (at its
// opening, once its size is announced, or at its end). The misbehaviour is a
// string of bytes sent in place of the right answer, paced in one of a few ways, and optionally
// followed by the room's close. The room notes when the client gave the exchange up (closed the
// connection) and what the client said on it.
#include "network/FrameDecoder.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <optional>

namespace HostileRooms {

inline QByteArray le32(qint64 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(value), bytes.data());
    return bytes;
}

inline QByteArray framed(const QByteArray& body)
{
    return le32(body.size()) + body;
}

// A control-channel body: the 4-byte type, then the payload.
inline QByteArray message(int type, const QByteArray& payload = QByteArray())
{
    return le32(type) + payload;
}

enum class Exchange
{
    Discovery,
    CodeTest,
    Control,
    UpdateCheck,
    UpdateDownload,
    // A file-transfer connection: its fault takes the place of the acknowledgement of the opening,
    // comes once the file's size is announced (a close there is one mid-transfer), or takes the
    // place of the acknowledgement of the whole file.
    FileTransfer,
    FileTransferData,
    FileTransferEnd,
};

enum class Pace
{
    AtOnce,
    ByteByByte, // one byte every 2 ms, each in a segment of its own
    Trickle,    // one byte a second
    Flood,      // the bytes again and again for floodMs, as fast as the client takes them
    NotReading, // the room stops reading, then floods the bytes as Flood does
};

struct Fault
{
    Exchange exchange = Exchange::Discovery;
    QByteArray prefix; // sent at once before the paced bytes (TCP exchanges)
    QByteArray bytes;  // a discovery datagram, or the bytes of a TCP exchange
    Pace pace = Pace::AtOnce;
    bool closeAfter = false; // the room closes once the bytes are out
    int floodMs = 3000;
};

class HostileRoom : public QObject
{
public:
    QString address;
    QString code;
    quint16 port = 0;
    QString name = QStringLiteral("Room 12");
    char updateVerdict = 0; // of a well-behaved check; 2 asks for the update at once
    // Files announced on a control channel are counted but not accepted: acceptFile() answers.
    bool holdAnnouncements = false;

    bool start()
    {
        auto* random = QRandomGenerator::global();
        address = QStringLiteral("127.%1.%2.%3")
                      .arg(random->bounded(20, 220))
                      .arg(random->bounded(1, 250))
                      .arg(random->bounded(1, 250));
        code = QStringLiteral("H%1").arg(random->bounded(1000, 9999));
        if (!server.listen(QHostAddress(address), 0))
            return false;
        port = server.serverPort();
        connect(&server, &QTcpServer::newConnection, this, [this] { takeConnections(); });
        if (!udp.bind(QHostAddress(address), 48504, QAbstractSocket::DontShareAddress))
            return false;
        connect(&udp, &QUdpSocket::readyRead, this, [this] { answerDiscovery(); });
        keepAlive.setInterval(2000);
        connect(&keepAlive, &QTimer::timeout, this, [this] {
            for (Peer* peer : peers)
                if (peer->exchange == Exchange::Control && !peer->faulty)
                    peer->socket->write(le32(0));
        });
        keepAlive.start();
        return true;
    }

    // From now on the given exchange misbehaves (the control channel only once startFault() is
    // called, so that the meeting can open first); nullopt: the room behaves.
    void setFault(const std::optional<Fault>& newFault)
    {
        fault = newFault;
        faultStarted.invalidate();
        gaveUpAfterMs = -1;
        heard.clear();
    }
    // Starts the fault on the open control channel.
    bool startFault()
    {
        for (Peer* peer : peers)
            if (peer->exchange == Exchange::Control &&
                peer->socket->state() == QAbstractSocket::ConnectedState) {
                misbehave(peer);
                return true;
            }
        return false;
    }
    // Control channels opened so far: a join has reached the room once this grows.
    int meetingsOpened() const { return controlChannels; }
    // Files announced on a control channel (each is accepted at once), and files received whole:
    // every announced byte came (whether or not the room then acknowledged them).
    int filesAnnounced() const { return fileRequests; }
    int filesReceived() const { return filesWhole; }
    // The transfer ids that file-transfer connections opened with, in order.
    const QList<qint64>& transferIds() const { return openedTransferIds; }
    // Writes the bytes on the open control channel, whether it misbehaves or not; false when no
    // control channel is open.
    bool sendOnControl(const QByteArray& bytes)
    {
        for (Peer* peer : peers)
            if (peer->exchange == Exchange::Control &&
                peer->socket->state() == QAbstractSocket::ConnectedState) {
                peer->socket->write(bytes);
                return true;
            }
        return false;
    }
    // The acceptance of an announced file (FileRequestAccepted) with the given transfer id.
    bool acceptFile(qint32 transferId) { return sendOnControl(framed(message(7, le32(transferId)))); }
    // Connections of one exchange that are still open.
    int openConnections(Exchange exchange) const
    {
        return int(std::count_if(peers.begin(), peers.end(), [exchange](const Peer* peer) {
            return peer->exchange == exchange && peer->socket->state() == QAbstractSocket::ConnectedState;
        }));
    }
    bool faultBegan() const { return faultStarted.isValid(); }
    qint64 sinceFaultMs() const { return faultStarted.isValid() ? faultStarted.elapsed() : -1; }
    // Milliseconds from the start of the fault to the client's close of that connection; -1 while open.
    qint64 gaveUpAfter() const { return gaveUpAfterMs; }
    // The bodies the client sent on the faulty connection after the fault began.
    const QList<QByteArray>& heardBodies() const { return heard; }
    // What the room saw and did, for a failure's message.
    QStringList events;
    // Closes every connection: a meeting that is open ends.
    void closeAll()
    {
        for (Peer* peer : QList<Peer*>(peers)) {
            peer->closedByRoom = true;
            peer->socket->abort();
        }
    }
    ~HostileRoom() override
    {
        closeAll();
        qDeleteAll(peers);
    }

private:
    struct Peer
    {
        std::unique_ptr<QTcpSocket> socket;
        FrameDecoder decoder{64 * 1024 * 1024};
        std::optional<Exchange> exchange;
        bool faulty = false;
        bool reading = true;
        bool closedByRoom = false;
        bool firstFaulty = false;
        QTimer pacer;
        int sent = 0;
        qint64 fileSize = -1; // a file transfer: as announced
        qint64 fileBytes = 0; // a file transfer: data received so far
    };

    static QByteArray discoveryReply(const QString& name, const QString& code, quint16 port)
    {
        auto field = [](const QByteArray& text, int size) {
            return text.left(size).leftJustified(size, '\0');
        };
        const QByteArray numbers = le32(port | (2 << 16)); // port, then kind 2, both 16-bit
        return field("7", 16) + field(name.toUtf8(), 255) + field(code.toUtf8(), 5) + numbers + le32(3) +
               le32(10);
    }

public:
    // The well-formed discovery reply of this room (for the cases that build on it).
    QByteArray discoveryReply() const { return discoveryReply(name, code, port); }
    QByteArray codeTestReply(bool valid) const
    {
        QJsonObject reply{{"is_valid", valid}, {"id", "7"},        {"name", name},
                          {"type", 2},         {"users_count", 3}, {"max_users_count", 10}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }

private:
    void answerDiscovery()
    {
        while (udp.hasPendingDatagrams()) {
            QByteArray request(int(qMax<qint64>(0, udp.pendingDatagramSize())), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            udp.readDatagram(request.data(), request.size(), &sender, &senderPort);
            if (request.mid(2, 5) != code.toUtf8() || !sender.isLoopback())
                continue;
            if (fault && fault->exchange == Exchange::CodeTest)
                continue; // the code test alone finds the room
            if (!fault || fault->exchange != Exchange::Discovery) {
                note(QStringLiteral("discovery: replied"));
                udp.writeDatagram(discoveryReply(), sender, senderPort);
                continue;
            }
            if (!faultStarted.isValid())
                faultStarted.start();
            const int copies = fault->pace == Pace::Flood ? 2000 : 1;
            for (int i = 0; i < copies; ++i)
                udp.writeDatagram(fault->bytes, sender, senderPort);
        }
    }

    void note(const QString& event)
    {
        if (events.size() > 40)
            events.removeFirst();
        events.append(QStringLiteral("%1 %2").arg(QTime::currentTime().toString("ss.zzz"), event));
    }

    void takeConnections()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto* peer = new Peer;
            peer->socket.reset(socket);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            peers.append(peer);
            connect(socket, &QTcpSocket::readyRead, this, [this, peer] { read(peer); });
            // Queued: a peer is never freed under the handler that closed it.
            connect(
                socket, &QTcpSocket::disconnected, this, [this, peer] { closed(peer); },
                Qt::QueuedConnection);
            read(peer);
        }
    }

    void closed(Peer* peer)
    {
        if (!peers.contains(peer))
            return;
        note(QStringLiteral("a connection closed%1").arg(peer->closedByRoom ? " by the room" : ""));
        if (peer->firstFaulty && !peer->closedByRoom && gaveUpAfterMs < 0)
            gaveUpAfterMs = faultStarted.elapsed();
        peer->pacer.stop();
        peers.removeOne(peer);
        peer->socket.release()->deleteLater();
        delete peer;
    }

    void read(Peer* peer)
    {
        if (!peer->reading)
            return;
        peer->decoder.append(peer->socket->readAll());
        QByteArray body;
        while (peer->decoder.next(&body) == FrameDecoder::Status::Frame) {
            if (body.isEmpty())
                continue;
            if (!peer->exchange) {
                opened(peer, QJsonDocument::fromJson(body).object());
            } else if (*peer->exchange == Exchange::FileTransfer) {
                fileMessage(peer, body);
            } else if (peer->faulty && heard.size() < 1000) {
                heard.append(body);
            } else if (*peer->exchange == Exchange::Control && body.size() >= 4 &&
                       qFromLittleEndian<qint32>(body.constData()) == 6) {
                // A file announced: accepted at once with a transfer id of its own.
                ++fileRequests;
                note(QStringLiteral("file announced"));
                if (!holdAnnouncements)
                    peer->socket->write(framed(message(7, le32(nextTransferId++))));
            }
            if (!peers.contains(peer) || !peer->reading)
                return;
        }
    }

    bool fileFault(Exchange point) const { return fault && fault->exchange == point; }

    // The size (FileSize) and the data (FileData) of a file transfer; the whole file is
    // acknowledged.
    void fileMessage(Peer* peer, const QByteArray& body)
    {
        if (body.size() < 4)
            return;
        const qint32 type = qFromLittleEndian<qint32>(body.constData());
        if (type == 1 && body.size() >= 8) {
            peer->fileSize = qFromLittleEndian<qint32>(body.constData() + 4);
            if (fileFault(Exchange::FileTransferData))
                misbehave(peer);
            return;
        }
        if (type != 2 || peer->fileSize < 0)
            return;
        peer->fileBytes += body.size() - 4;
        if (peer->fileBytes >= peer->fileSize) {
            ++filesWhole;
            note(QStringLiteral("file received whole, %1 bytes").arg(peer->fileBytes));
            if (fileFault(Exchange::FileTransferEnd))
                misbehave(peer);
            else
                peer->socket->write(framed("OK"));
        }
    }

    void opened(Peer* peer, const QJsonObject& opening)
    {
        const QString type = opening.value("connection_type").toString();
        if (type == "CODE_TEST")
            peer->exchange = Exchange::CodeTest;
        else if (type == "CLIENT") {
            peer->exchange = Exchange::Control;
            ++controlChannels;
        } else if (type == "FILE_TRANSFER") {
            peer->exchange = Exchange::FileTransfer;
            openedTransferIds.append(qint64(opening.value("transfer_id").toDouble(-1)));
        } else if (type == "CLIENT_UPDATE") {
            peer->exchange = opening.value("action").toString() == "get" ? Exchange::UpdateDownload
                                                                         : Exchange::UpdateCheck;
        } else {
            peer->closedByRoom = true;
            peer->socket->abort();
            return;
        }
        note(QStringLiteral("%1 opened").arg(type));
        if (fault && fault->exchange == *peer->exchange && *peer->exchange != Exchange::Control) {
            // A file transfer's opening: in place of its acknowledgement.
            misbehave(peer);
            return;
        }
        QTcpSocket& socket = *peer->socket;
        switch (*peer->exchange) {
        case Exchange::CodeTest:
            socket.write(framed(codeTestReply(!fault || fault->exchange != Exchange::Discovery)));
            break;
        case Exchange::Control:
            socket.write(framed(message(1)));
            socket.write(framed(message(
                16, R"({"version": "1", "device_name": "Room 12", "allowDistantScreenshot": true})")));
            socket.write(framed(message(18, R"(["pdf", "png"])")));
            break;
        case Exchange::UpdateCheck:
            socket.write(framed(QByteArray(1, updateVerdict)));
            break;
        case Exchange::FileTransfer:
            socket.write(framed("OK"));
            break;
        default:
            peer->closedByRoom = true;
            socket.abort(); // a well-behaved room has no update to give here
            break;
        }
    }

    void misbehave(Peer* peer)
    {
        note(QStringLiteral("misbehaving"));
        peer->faulty = true;
        // Later connections of the same exchange (the finder validates every second) misbehave
        // alike; times count from the first, and its end is the client's giving up.
        if (!faultStarted.isValid()) {
            faultStarted.start();
            peer->firstFaulty = true;
        }
        QTcpSocket& socket = *peer->socket;
        const Fault f = *fault; // the pacing keeps its own copy: the room may behave again meanwhile
        socket.write(f.prefix);
        switch (f.pace) {
        case Pace::AtOnce:
            socket.write(f.bytes);
            finish(peer, f);
            return;
        case Pace::ByteByByte:
        case Pace::Trickle:
            peer->pacer.setInterval(f.pace == Pace::Trickle ? 1000 : 2);
            connect(&peer->pacer, &QTimer::timeout, this, [this, peer, f] {
                if (peer->closedByRoom || peer->socket->state() != QAbstractSocket::ConnectedState) {
                    peer->pacer.stop();
                } else if (peer->sent < f.bytes.size()) {
                    peer->socket->write(f.bytes.mid(peer->sent++, 1));
                    peer->socket->flush();
                } else {
                    peer->pacer.stop();
                    finish(peer, f);
                }
            });
            peer->pacer.start();
            return;
        case Pace::NotReading:
            peer->reading = false;
            // Bytes already in the process stay unread; the kernel's buffer fills and stays full.
            socket.setReadBufferSize(1);
            [[fallthrough]];
        case Pace::Flood: {
            peer->pacer.setInterval(1);
            const qint64 until = faultStarted.elapsed() + f.floodMs;
            connect(&peer->pacer, &QTimer::timeout, this, [this, peer, f, until] {
                if (peer->closedByRoom || peer->socket->state() != QAbstractSocket::ConnectedState) {
                    peer->pacer.stop();
                    return;
                }
                if (faultStarted.elapsed() >= until) {
                    peer->pacer.stop();
                    finish(peer, f);
                    return;
                }
                // Only as much as the client takes: the room's own memory stays small.
                while (peer->socket->bytesToWrite() < 256 * 1024)
                    peer->socket->write(f.bytes);
                peer->socket->flush();
            });
            peer->pacer.start();
            return;
        }
        }
    }

    void finish(Peer* peer, const Fault& f)
    {
        if (f.closeAfter) {
            peer->closedByRoom = true;
            peer->socket->flush();
            peer->socket->disconnectFromHost();
        }
    }

    QTcpServer server;
    QUdpSocket udp;
    QTimer keepAlive;
    QList<Peer*> peers;
    std::optional<Fault> fault;
    QElapsedTimer faultStarted;
    qint64 gaveUpAfterMs = -1;
    QList<QByteArray> heard;
    int controlChannels = 0;
    int fileRequests = 0;
    int filesWhole = 0;
    qint32 nextTransferId = 1;
    QList<qint64> openedTransferIds;
};

// The place that a room's stream parameters (StreamParameters) name, in the attacks on them.
enum class StreamPlace
{
    None,      // the attack holds no stream parameters
    Silent,    // a port of the room's address where nothing listens
    Listening, // a server that takes every connection and reads what comes
};

// A place for the client's stream beside a hostile room: either a port nothing listens on, or a
// server that takes the connections and reads what comes (and answers nothing); it counts the
// connections open at once.
class StreamTarget : public QObject
{
public:
    quint16 port = 0;
    int accepted = 0; // connections taken in all
    int open = 0;     // open now
    int mostOpen = 0; // since the last resetMostOpen()

    bool start(const QString& address, StreamPlace place)
    {
        if (!server.listen(QHostAddress(address), 0))
            return false;
        port = server.serverPort();
        if (place == StreamPlace::Silent)
            server.close(); // the port is free now: a connection there is refused
        else
            connect(&server, &QTcpServer::newConnection, this, [this] { take(); });
        return true;
    }
    void resetMostOpen() { mostOpen = open; }

private:
    // More than this are counted and closed at once: the test's own descriptors stay few.
    static constexpr int kMaxHeld = 64;

    void take()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++accepted;
            if (open >= kMaxHeld) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            mostOpen = std::max(mostOpen, ++open);
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --open;
                socket->deleteLater();
            });
        }
    }

    QTcpServer server;
};

} // namespace HostileRooms
