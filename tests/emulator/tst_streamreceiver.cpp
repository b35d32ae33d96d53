/*
 * Exercises StreamReceiver over loopback with a hand-written RawClient. The client sends a
 * STREAM_VIDEO JSON opening, waits for the reply frame, then sends the fixed header packets and
 * the role before the test sends its frames, mouse, pause or disconnect packets. Every frame has a
 * 4-byte little-endian length prefix, and every packet starts with a 10-byte space-padded tag.
 * Real H.264 frames come from H264Encoder so decode counts mean something. The tests check
 * statistics, the feedback packets sent after decoding, backlog counting under a decode delay,
 * keep-alives, closing on a bad length, and releasing closed connections.
 */
#include "emulator/StreamReceiver.h"
#include "streaming/H264Encoder.h"

#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray framed(const QByteArray& packet)
{
    QByteArray length(4, '\0');
    // The size is written as a little-endian qint32, the same reading RawClient::read uses on the
    // way back.
    qToLittleEndian<qint32>(packet.size(), length.data());
    return length + packet;
}

QByteArray tagged(const QByteArray& tag, const QByteArray& payload = QByteArray())
{
    // Tags shorter than ten bytes are padded with spaces to fill the tag field, and the payload
    // follows right after.
    return tag + QByteArray(10 - tag.size(), ' ') + payload;
}

// A stream client written out by hand: the opening, the header packets, then what a test sends.
struct RawClient
{
    QTcpSocket socket;
    QByteArray received;
    QList<QByteArray> frames;

    bool open(quint16 port, const QByteArray& role)
    {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // The connect blocks; the readyRead handler is attached only once it succeeds.
        if (!socket.waitForConnected(3000))
            return false;
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        socket.write(framed("{ \"connection_type\" : \"STREAM_VIDEO\", \"ID\" : 42}"));
        // qWaitFor spins the event loop until the reply to the opening arrives, and open() returns
        // false if nothing comes within 5 s.
        if (!QTest::qWaitFor([this] { return !frames.isEmpty(); }, 5000))
            return false;
        socket.write(framed(QByteArray::fromHex("49442020202020202020"
                                                "2a000000")));
        socket.write(framed(tagged("STREAMTYPE", role)));
        // Only the VIDEO role sends the extra codec header packet.
        if (role == "VIDEO")
            socket.write(framed(QByteArray::fromHex("434f4445432020202020"
                                                    "01")));
        return true;
    }
    void send(const QByteArray& packet) { socket.write(framed(packet)); }
    void read()
    {
        received += socket.readAll();
        // Reassembles whole frames from the stream and keeps any partial tail in received for the
        // next read. Zero-length frames are kept in frames too, which sendsKeepAlives relies on.
        while (received.size() >= 4) {
            const qint32 length = qFromLittleEndian<qint32>(received.constData());
            if (received.size() < 4 + length)
                return;
            frames.append(received.mid(4, length));
            received.remove(0, 4 + length);
        }
    }
    // Drops empty keep-alive frames so they can't shift packet comparisons. The first packet left
    // is the reply to the opening, hence the mid(1) in several tests.
    QList<QByteArray> packets() const
    {
        QList<QByteArray> nonEmpty;
        for (const QByteArray& frame : frames) {
            if (!frame.isEmpty())
                nonEmpty.append(frame);
        }
        return nonEmpty;
    }
};

QList<QByteArray> encodedFrames(int count)
{
    QList<QByteArray> frames;
    H264Encoder encoder;
    encoder.open(64, 48);
    // Three bytes per pixel, row stride 64 * 3. The pattern shifts with id so each frame differs,
    // and the timestamps step by 40.
    QByteArray picture(64 * 48 * 3, '\0');
    for (int id = 0; id < count; ++id) {
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char((i + id * 7) & 0xFF);
        frames.append(encoder.encode(picture.constData(), 64 * 3, id * 40));
    }
    return frames;
}

} // namespace

class TestStreamReceiver : public QObject
{
    Q_OBJECT
private slots:
    void answersOpeningAndReadsHeaders();
    void decodesFrames();
    void feedbackAfterFrame_data();
    void feedbackAfterFrame();
    void pendingFramesReportBacklog();
    void framesReadTogetherDoNotCountAsWaiting();
    void recordsMousePositionAndPause();
    void disconnectOnDemand();
    void closesOnBadLength();
    void sendsKeepAlives();
    void letsClosedConnectionsGo();
};

void TestStreamReceiver::answersOpeningAndReadsHeaders()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    RawClient controls;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    QVERIFY(controls.open(receiver.port(), "CONTROLS"));
    // The opening is answered with a bare STREAM_OK tag.
    QCOMPARE(video.frames.first(), tagged("STREAM_OK"));
    QTRY_COMPARE(receiver.statistics().videoConnections, 1);
    QTRY_COMPARE(receiver.statistics().controlsConnections, 1);
    // codec comes from the codec packet only the VIDEO client sent.
    QCOMPARE(receiver.statistics().codec, 1);
    QCOMPARE(receiver.openConnectionCount(), 2);
}

void TestStreamReceiver::decodesFrames()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    const QList<QByteArray> frames = encodedFrames(3);
    qint64 bytes = 0;
    for (const QByteArray& frame : frames) {
        video.send(tagged("FRAME", frame));
        bytes += frame.size();
    }
    QTRY_COMPARE(receiver.statistics().framesDecoded, qint64(3));
    StreamStatistics statistics = receiver.statistics();
    QCOMPARE(statistics.keyFrames, qint64(1));
    QCOMPARE(QSize(statistics.width, statistics.height), QSize(64, 48));
    // frameBytes adds up payload sizes only, without tags or length prefixes.
    QCOMPARE(statistics.frameBytes, bytes);
    QCOMPARE(statistics.decodeErrors, qint64(0));
    QCOMPARE(receiver.lastPicture().size(), QSize(64, 48));

    // Forty filler bytes are counted as a received frame but fail to decode, so framesReceived
    // reaches 4.
    video.send(tagged("FRAME", QByteArray(40, '\x55')));
    QTRY_COMPARE(receiver.statistics().decodeErrors, qint64(1));
    QCOMPARE(receiver.statistics().framesReceived, qint64(4));
}

void TestStreamReceiver::feedbackAfterFrame_data()
{
    QTest::addColumn<int>("feedback");
    QTest::addColumn<QList<QByteArray>>("packets");

    QTest::newRow("none") << int(StreamReceiver::Feedback::None) << QList<QByteArray>{};
    QTest::newRow("pending frames") << int(StreamReceiver::Feedback::PendingFrames)
                                    << QList<QByteArray>{QByteArray::fromHex("50454e44494e47465241"
                                                                             "05000000")};
    QTest::newRow("return data") << int(StreamReceiver::Feedback::ReturnData)
                                 << QList<QByteArray>{QByteArray::fromHex("52455455524e44415441")};
}

void TestStreamReceiver::feedbackAfterFrame()
{
    QFETCH(int, feedback);
    QFETCH(QList<QByteArray>, packets);
    StreamReceiver receiver;
    receiver.setFeedback(StreamReceiver::Feedback(feedback));
    receiver.setPendingFrameReport(5);
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    const QList<QByteArray> frames = encodedFrames(1);
    video.send(tagged("FRAME", frames.first()));
    QTRY_COMPARE(receiver.statistics().framesDecoded, qint64(1));
    QTRY_COMPARE(video.packets().mid(1), packets);
}

void TestStreamReceiver::pendingFramesReportBacklog()
{
    // A room that decodes slowly: three frames at once wait, and the count after each decoded
    // frame is what still waits.
    StreamReceiver receiver;
    receiver.setFeedback(StreamReceiver::Feedback::PendingFrames);
    // A 150 ms delay per decode makes sure all three frames are waiting before the first one is
    // decoded.
    receiver.setDecodeDelayMs(150);
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    QSignalSpy emptied(&receiver, &StreamReceiver::backlogEmptied);
    const QList<QByteArray> frames = encodedFrames(3);
    for (const QByteArray& frame : frames)
        video.send(tagged("FRAME", frame));
    QTRY_COMPARE(receiver.waitingFrameCount(), 3);
    QCOMPARE(receiver.statistics().framesDecoded, qint64(0));
    QCOMPARE(video.packets().size(), 1); // nothing counted before the room decoded
    QTRY_COMPARE(receiver.statistics().framesDecoded, qint64(3));
    QTRY_COMPARE(video.packets().size(), 4);
    // One feedback packet per decoded frame, counting down as the backlog drains.
    QCOMPARE(video.packets().mid(1),
             (QList<QByteArray>{QByteArray::fromHex("50454e44494e4746524102000000"),
                                QByteArray::fromHex("50454e44494e4746524101000000"),
                                QByteArray::fromHex("50454e44494e4746524100000000")}));
    // Caught up once, when the last of the three is decoded.
    QCOMPARE(emptied.count(), 1);
    QCOMPARE(receiver.waitingFrameCount(), 0);
    QCOMPARE(receiver.statistics().decodeErrors, qint64(0));
    QCOMPARE(receiver.statistics().framesBeforeKeyFrame, qint64(0));
    // Decoded, the backlog is gone: the next frame leaves nothing waiting.
    video.send(tagged("FRAME", encodedFrames(4).last()));
    QTRY_COMPARE(video.packets().size(), 5);
    QCOMPARE(video.packets().last(), QByteArray::fromHex("50454e44494e4746524100000000"));
}

void TestStreamReceiver::framesReadTogetherDoNotCountAsWaiting()
{
    // A room that keeps up but reads several frames at once (its core was busy) decodes them in
    // one pass: none of them waits, and a count above 0 would pace the client for nothing.
    StreamReceiver receiver;
    receiver.setFeedback(StreamReceiver::Feedback::PendingFrames);
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    QSignalSpy emptied(&receiver, &StreamReceiver::backlogEmptied);
    QByteArray together;
    for (const QByteArray& frame : encodedFrames(5))
        together += framed(tagged("FRAME", frame));
    // One write with all five frames, so the receiver is likely to read them in a single pass.
    video.socket.write(together);
    QTRY_COMPARE(receiver.statistics().framesDecoded, qint64(5));
    QTRY_COMPARE(emptied.count(), 1);
    QTRY_VERIFY(video.packets().size() > 1);
    const QByteArray nothingWaits = QByteArray::fromHex("50454e44494e4746524100000000");
    for (const QByteArray& packet : video.packets().mid(1))
        QCOMPARE(packet, nothingWaits);
    QCOMPARE(receiver.statistics().decodeErrors, qint64(0));
}

void TestStreamReceiver::recordsMousePositionAndPause()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    // x 0.25, y 0.75, then the time.
    video.send(QByteArray::fromHex("4d4f555345504f532020"
                                   "0000803e"
                                   "0000403f"
                                   "7b68e5cf8b010000"));
    video.send(tagged("PAUSE"));
    QTRY_COMPARE(receiver.statistics().pauses, qint64(1));
    QCOMPARE(receiver.statistics().mousePositions, qint64(1));
    // Exact float comparison holds because 0.25 and 0.75 are exact in binary.
    QCOMPARE(receiver.statistics().lastMouseX, 0.25f);
    QCOMPARE(receiver.statistics().lastMouseY, 0.75f);
}

void TestStreamReceiver::disconnectOnDemand()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    QTRY_COMPARE(receiver.statistics().videoConnections, 1);
    receiver.disconnectAll();
    // disconnectAll sends DISCONNECT; the client answers with its own, which the receiver counts
    // and then closes on.
    QTRY_VERIFY(video.packets().contains(QByteArray("DISCONNECT")));
    video.send(QByteArray("DISCONNECT"));
    QTRY_VERIFY(video.socket.state() == QAbstractSocket::UnconnectedState);
    QCOMPARE(receiver.statistics().disconnectsReceived, qint64(1));
}

void TestStreamReceiver::closesOnBadLength()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    // The largest 32-bit length counts as a bad frame: the receiver closes and badFrames becomes
    // 1.
    video.socket.write(QByteArray::fromHex("ffffff7f"));
    QTRY_VERIFY(video.socket.state() == QAbstractSocket::UnconnectedState);
    QCOMPARE(receiver.statistics().badFrames, qint64(1));
}

void TestStreamReceiver::sendsKeepAlives()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    RawClient video;
    QVERIFY(video.open(receiver.port(), "VIDEO"));
    // A keep-alive is an empty frame, expected within 3 s without the client sending anything.
    QTRY_VERIFY_WITH_TIMEOUT(video.frames.contains(QByteArray()), 3000);
}

// Closed connections are let go with their decoders; the last picture stays.
void TestStreamReceiver::letsClosedConnectionsGo()
{
    StreamReceiver receiver;
    QVERIFY(receiver.listen(QHostAddress(QHostAddress::LocalHost), 0));
    {
        RawClient video;
        QVERIFY(video.open(receiver.port(), "VIDEO"));
        for (const QByteArray& frame : encodedFrames(2))
            video.send(tagged("FRAME", frame));
        QTRY_COMPARE(receiver.statistics().framesDecoded, qint64(2));
        video.socket.disconnectFromHost();
        // Once the client disconnects, the receiver drops its hold on the connection.
        QTRY_COMPARE(receiver.heldConnectionCount(), 0);
    }
    QCOMPARE(receiver.lastPicture().size(), QSize(64, 48));
    // Twenty cycles, alternating roles; every third one is closed by the receiver over a bad
    // length. The held count has to come back to 0 each time, so nothing builds up.
    for (int i = 0; i < 20; ++i) {
        RawClient client;
        QVERIFY(client.open(receiver.port(), i % 2 ? "VIDEO" : "CONTROLS"));
        QTRY_COMPARE(receiver.heldConnectionCount(), 1);
        if (i % 3 == 0)
            client.socket.write(QByteArray::fromHex("ffffff7f")); // the receiver closes it
        else
            client.socket.disconnectFromHost();
        QTRY_COMPARE(receiver.heldConnectionCount(), 0);
    }
    QCOMPARE(receiver.openConnectionCount(), 0);
    QCOMPARE(receiver.lastPicture().size(), QSize(64, 48));
}

// QTEST_GUILESS_MAIN provides the event loop the sockets and the receiver need.
QTEST_GUILESS_MAIN(TestStreamReceiver)
#include "tst_streamreceiver.moc"
