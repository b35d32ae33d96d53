#include "network/TcpSocket.h"
#include "support/VirtualClock.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

using Kov::Network::TcpSocket;

namespace {

const QByteArray keepAlive(4, '\0');

// The control channel against a raw peer on loopback. The channel's clock is virtual: it only
// moves when the test sets it, so the keep-alive and silence rules are checked to the
// millisecond without waiting for them. Callbacks are recorded from the channel's thread.
struct Channel
{
    const std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::mutex mutex; // guards events and bodies
    QStringList events;
    QList<QByteArray> bodies;
    std::atomic<qint64> stoppedAtMs{-1};
    std::function<void(const QByteArray&)> onBody; // runs on the channel's thread
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    TcpSocket socket; // declared last: its thread ends before anything it records into goes

    Channel()
    {
        socket.setClock(clock);
        socket.setConnectedCallback([this](TcpSocket*) { record(QStringLiteral("connected")); });
        socket.setConnectionFailedCallback([this](TcpSocket*) { record(QStringLiteral("failed")); });
        socket.setConnectionStoppedCallback([this](TcpSocket*) {
            stoppedAtMs = clock->ms();
            record(QStringLiteral("stopped"));
        });
        socket.setReceivePacketCallback([this](TcpSocket*, const QByteArray& body) {
            {
                std::lock_guard<std::mutex> locker(mutex);
                bodies.append(body);
            }
            if (onBody)
                onBody(body);
        });
    }

    // Moves the virtual clock and tells the channel, as a clock that moves by itself would.
    void setVirtualMs(qint64 ms)
    {
        clock->setMs(ms);
        socket.wake();
    }

    void record(const QString& event)
    {
        std::lock_guard<std::mutex> locker(mutex);
        events.append(event);
    }
    QStringList recordedEvents()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return events;
    }
    QList<QByteArray> receivedBodies()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return bodies;
    }

    // Connects the channel to a fresh peer and waits for the connected callback.
    bool open()
    {
        if (!server.isListening() && !server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            return false;
        const int connectedBefore = recordedEvents().count(QStringLiteral("connected"));
        if (!socket.connectToHost(server.serverAddress(), server.serverPort()))
            return false;
        if (!server.waitForNewConnection(5000))
            return false;
        peer.reset(server.nextPendingConnection());
        QDeadlineTimer deadline(5000);
        while (recordedEvents().count(QStringLiteral("connected")) == connectedBefore &&
               !deadline.hasExpired())
            QThread::msleep(1);
        return recordedEvents().count(QStringLiteral("connected")) > connectedBefore;
    }

    // Exactly count bytes from the channel, or what came within the time-out.
    QByteArray read(int count, int timeoutMs = 5000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            if (peer->bytesAvailable() == 0 &&
                !peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            bytes += peer->read(count - bytes.size());
        }
        return bytes;
    }

    // Whatever the channel writes within waitMs (a check that nothing comes).
    QByteArray drain(int waitMs)
    {
        QByteArray bytes = peer->readAll();
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired()) {
            if (peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                bytes += peer->readAll();
            else if (peer->state() != QAbstractSocket::ConnectedState)
                break;
        }
        return bytes;
    }

    void write(const QByteArray& bytes)
    {
        peer->write(bytes);
        while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(5000)) {
        }
    }

    bool waitStopped(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (stoppedAtMs < 0 && !deadline.hasExpired())
            QThread::msleep(1);
        return stoppedAtMs >= 0;
    }
};

// Holds the channel's thread inside the callback of a first body until release(), so that what
// the test queues or does meanwhile waits for that thread.
struct HeldThread
{
    QSemaphore inCallback;
    QSemaphore released;
    bool holdIn(Channel& channel)
    {
        channel.onBody = [this](const QByteArray& body) {
            if (body == "hold") {
                inCallback.release();
                released.tryAcquire(1, 5000);
            }
        };
        if (!channel.open())
            return false;
        channel.write(QByteArray::fromHex("04000000") + "hold");
        return inCallback.tryAcquire(1, 5000);
    }
    void release() { released.release(); }
};

} // namespace

class TestControlChannelSocket : public QObject
{
    Q_OBJECT

private slots:
    void keepAliveAfterTwoHundredMsWithoutSending();
    void sentBodyPostponesKeepAlive();
    void connectionEndsOnTime_data();
    void connectionEndsOnTime();
    void bodiesWrittenInOrder();
    void splitBodyDeliveredOnce_data();
    void splitBodyDeliveredOnce();
    void refusedLengthEndsConnection_data();
    void refusedLengthEndsConnection();
    void bodyAtTheCapIsDelivered();
    void disconnectDropsQueuedBodiesAndReconnects();
    void lostConnectionStopsTheWriting();
    void failedConnectReportsFailedThenStopped();
    void silenceEndsTheWritingOfALongQueue();
    void peerThatSendsButDoesNotReadIsHeard();
    void bodyAboveItsKindsCapIsDroppedAndTheChannelGoesOn();
    void idleChannelWaitsInsteadOfPolling();
    void queuedBodyAndStopWakeTheWait();
};

void TestControlChannelSocket::keepAliveAfterTwoHundredMsWithoutSending()
{
    Channel channel;
    QVERIFY(channel.open());
    QCOMPARE(channel.drain(100), QByteArray());
    channel.setVirtualMs(200); // not more than 200 ms yet
    QCOMPARE(channel.drain(100), QByteArray());
    for (int i = 1; i <= 5; ++i) {
        channel.setVirtualMs(201 * i);
        QCOMPARE(channel.read(4).toHex(), keepAlive.toHex());
    }
    QCOMPARE(channel.drain(100), QByteArray()); // one keep-alive per interval, no more
}

void TestControlChannelSocket::sentBodyPostponesKeepAlive()
{
    Channel channel;
    QVERIFY(channel.open());
    channel.setVirtualMs(150);
    channel.socket.send("body");
    QCOMPARE(channel.read(8).toHex(), QByteArray("04000000626f6479"));
    channel.setVirtualMs(350); // 200 ms after the body
    QCOMPARE(channel.drain(100), QByteArray());
    channel.setVirtualMs(351);
    QCOMPARE(channel.read(4).toHex(), keepAlive.toHex());
}

// Virtual time goes forward in 250 ms steps; each step is complete once the channel's keep-alive
// for it has arrived, so the channel has seen every step. The peer acts before each step.
void TestControlChannelSocket::connectionEndsOnTime_data()
{
    QTest::addColumn<QString>("peerDoes");
    QTest::addColumn<qint64>("earliestStopMs"); // -1: still connected at the end
    QTest::addColumn<qint64>("latestStopMs");

    QTest::newRow("silent peer dropped after 20 s") << "nothing" << qint64(20250) << qint64(20250);
    QTest::newRow("keep-alives alone keep it for 70 s") << "keep-alives" << qint64(-1) << qint64(-1);
    // Each byte is a sign of life, but a body must be whole within 60 s of its length.
    QTest::newRow("body trickling for more than 60 s") << "trickle" << qint64(60250) << qint64(60500);
    QTest::newRow("peer closing") << "close" << qint64(0) << qint64(250);
}

void TestControlChannelSocket::connectionEndsOnTime()
{
    QFETCH(QString, peerDoes);
    QFETCH(qint64, earliestStopMs);
    QFETCH(qint64, latestStopMs);
    constexpr qint64 endMs = 70000;
    constexpr qint64 stepMs = 250;

    Channel channel;
    QVERIFY(channel.open());
    if (peerDoes == QLatin1String("trickle"))
        channel.write(QByteArray::fromHex("e8030000") + "x"); // 1000 bytes announced
    if (peerDoes == QLatin1String("close"))
        channel.peer->close();

    while (channel.stoppedAtMs < 0 && channel.clock->ms() < endMs) {
        if (peerDoes == QLatin1String("keep-alives"))
            channel.write(keepAlive);
        if (peerDoes == QLatin1String("trickle"))
            channel.write("x");
        channel.setVirtualMs(channel.clock->ms() + stepMs);
        QDeadlineTimer deadline(5000);
        bool stepSeen = false;
        while (!stepSeen && channel.stoppedAtMs < 0 && !deadline.hasExpired()) {
            if (channel.peer->bytesAvailable() >= 4) {
                QCOMPARE(channel.peer->read(4).toHex(), keepAlive.toHex());
                stepSeen = true;
            } else if (!channel.peer->waitForReadyRead(5)) {
                QThread::msleep(1); // a closed peer returns at once
            }
        }
        QVERIFY2(stepSeen || channel.stoppedAtMs >= 0, "neither a keep-alive nor a stop");
    }

    if (earliestStopMs < 0) {
        QVERIFY(channel.socket.isConnected());
        QCOMPARE(channel.stoppedAtMs.load(), qint64(-1));
        channel.socket.disconnectFromHost();
        QVERIFY(channel.waitStopped());
    } else {
        QVERIFY(channel.waitStopped());
        QVERIFY2(channel.stoppedAtMs >= earliestStopMs && channel.stoppedAtMs <= latestStopMs,
                 qPrintable(QStringLiteral("stopped at %1 ms").arg(channel.stoppedAtMs.load())));
        QVERIFY(!channel.socket.isConnected());
    }
    QCOMPARE(channel.recordedEvents(), (QStringList{"connected", "stopped"}));
}

void TestControlChannelSocket::bodiesWrittenInOrder()
{
    Channel channel;
    QVERIFY(channel.open());
    QCOMPARE(channel.socket.getDistantIP(), std::string("127.0.0.1"));
    channel.socket.send("one");
    channel.socket.send("two two");
    channel.socket.send(QByteArray()); // would read as a keep-alive: never queued
    channel.socket.send("three");
    QCOMPARE(channel.read(27).toHex(), QByteArray("03000000"
                                                  "6f6e65"
                                                  "07000000"
                                                  "74776f2074776f"
                                                  "05000000"
                                                  "7468726565"));
    QCOMPARE(channel.drain(50), QByteArray());
}

void TestControlChannelSocket::splitBodyDeliveredOnce_data()
{
    QTest::addColumn<QList<QByteArray>>("piecesHex");
    QTest::addColumn<QList<QByteArray>>("bodies");

    QTest::newRow("length in two pieces")
        << QList<QByteArray>{"0500", "0000", "68656c6c6f"} << QList<QByteArray>{"hello"};
    QTest::newRow("body in three pieces")
        << QList<QByteArray>{"0500000068", "656c", "6c6f"} << QList<QByteArray>{"hello"};
    QTest::newRow("keep-alives around a split body")
        << QList<QByteArray>{"0000000002000000", "68", "6900000000"} << QList<QByteArray>{"hi"};
    QTest::newRow("second length split")
        << QList<QByteArray>{"01000000", "4102", "000000", "4243"} << QList<QByteArray>{"A", "BC"};
}

void TestControlChannelSocket::splitBodyDeliveredOnce()
{
    QFETCH(QList<QByteArray>, piecesHex);
    QFETCH(QList<QByteArray>, bodies);

    Channel channel;
    QVERIFY(channel.open());
    for (const QByteArray& piece : piecesHex) {
        channel.write(QByteArray::fromHex(piece));
        QThread::msleep(20); // separate segments, most of the time; the result must not depend on it
    }
    QTRY_COMPARE(channel.receivedBodies(), bodies);
    QTest::qWait(50); // a second delivery would come right after the first
    QCOMPARE(channel.receivedBodies(), bodies);
    QVERIFY(channel.socket.isConnected());
}

void TestControlChannelSocket::refusedLengthEndsConnection_data()
{
    QTest::addColumn<QByteArray>("bytesHex");
    QTest::addColumn<QList<QByteArray>>("bodies");

    QTest::newRow("negative length") << QByteArray("ffffffff41") << QList<QByteArray>{};
    QTest::newRow("one byte above 64 MiB") << QByteArray("01000004") << QList<QByteArray>{};
    QTest::newRow("largest length") << QByteArray("ffffff7f") << QList<QByteArray>{};
    QTest::newRow("good body, then a negative length") << QByteArray("0100000041"
                                                                     "00000080")
                                                       << QList<QByteArray>{"A"};
}

void TestControlChannelSocket::refusedLengthEndsConnection()
{
    QFETCH(QByteArray, bytesHex);
    QFETCH(QList<QByteArray>, bodies);

    Channel channel;
    QVERIFY(channel.open());
    channel.write(QByteArray::fromHex(bytesHex));
    QVERIFY(channel.waitStopped());
    QCOMPARE(channel.stoppedAtMs.load(), qint64(0)); // at once, not by a time limit
    QCOMPARE(channel.receivedBodies(), bodies);
}

// The largest body a room may send (a 4K screenshot fits with room to spare) arrives whole.
void TestControlChannelSocket::bodyAtTheCapIsDelivered()
{
    Channel channel;
    QVERIFY(channel.open());
    QByteArray body(TcpSocket::kMaxBodyBytes, 'p');
    body[0] = 'P';
    body[body.size() - 1] = 'Q';
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(body.size(), length.data());
    channel.write(length);
    channel.write(body);
    QTRY_COMPARE_WITH_TIMEOUT(channel.receivedBodies().size(), 1, 20000);
    QVERIFY(channel.receivedBodies().first() == body);
    QVERIFY(channel.socket.isConnected());
}

void TestControlChannelSocket::disconnectDropsQueuedBodiesAndReconnects()
{
    HeldThread held; // outlives the channel, whose thread may still be in its callback
    Channel channel;
    QVERIFY(held.holdIn(channel));
    channel.socket.send("one");
    channel.socket.send("two");
    channel.socket.disconnectFromHost();
    held.release();
    QVERIFY(channel.waitStopped());
    QCOMPARE(channel.drain(100), QByteArray()); // neither body was written
    QVERIFY(!channel.socket.isConnected());

    // Queued between two meetings: a new connection starts with an empty queue.
    channel.socket.send("stale");
    channel.stoppedAtMs = -1;
    QVERIFY(channel.open());
    QVERIFY(channel.socket.isConnected());
    channel.socket.send("fresh");
    QCOMPARE(channel.read(9).toHex(), QByteArray("050000006672657368"));
    QCOMPARE(channel.drain(50), QByteArray());
    QCOMPARE(channel.recordedEvents(), (QStringList{"connected", "stopped", "connected"}));
}

void TestControlChannelSocket::lostConnectionStopsTheWriting()
{
    // A room that goes away while answers are queued: the first write finds the connection gone,
    // and the rest of the queue must not be written into the closed socket one body after another
    // (the meeting's end would wait for it).
    HeldThread held; // outlives the channel, whose thread may still be in its callback
    Channel channel;
    QVERIFY(held.holdIn(channel));
    for (int i = 0; i < 50; ++i)
        channel.socket.send("answer " + QByteArray::number(i));
    channel.peer->abort();
    QThread::msleep(50); // the close reaches the channel's socket
    held.release();
    QVERIFY(channel.waitStopped());
    // The first write finds the connection gone; the toolkit would take the other 49 silently.
    QCOMPARE(channel.socket.writtenBodyCount(), 1);
    QCOMPARE(channel.recordedEvents(), (QStringList{"connected", "stopped"}));
}

void TestControlChannelSocket::failedConnectReportsFailedThenStopped()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = closed.serverPort();
    closed.close();

    Channel channel;
    QVERIFY(channel.socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port));
    QVERIFY(channel.waitStopped());
    QCOMPARE(channel.recordedEvents(), (QStringList{"failed", "stopped"}));
    QVERIFY(!channel.socket.isConnected());
}

namespace {
// The peer stops reading (its toolkit socket would otherwise take everything in while the test
// waits) and the channel queues more than the connection holds: once its buffers are full, each
// write waits its whole time-out.
void queueMoreThanThePeerTakes(Channel& channel)
{
    channel.peer->setReadBufferSize(1);
    for (int i = 0; i < 40; ++i)
        channel.socket.send(QByteArray(4 * 1024 * 1024, 'q'));
}
} // namespace

// A room that asked for many answers, then stopped reading and sending: the meeting ends at the
// silence limit, not after a second for each queued body.
void TestControlChannelSocket::silenceEndsTheWritingOfALongQueue()
{
    Channel channel;
    QVERIFY(channel.open());
    queueMoreThanThePeerTakes(channel);
    QThread::msleep(200); // the writing is under way
    channel.setVirtualMs(TcpSocket::kSilenceLimitMs + 1);
    QVERIFY(channel.waitStopped(3000));
    QVERIFY(channel.socket.writtenBodyCount() < 40);
}

// While a long queue waits for a peer that does not read, what the peer sends still arrives, so
// a room that talks is not taken for a silent one.
void TestControlChannelSocket::peerThatSendsButDoesNotReadIsHeard()
{
    Channel channel;
    QVERIFY(channel.open());
    queueMoreThanThePeerTakes(channel);
    for (int step = 1; step <= 2; ++step) {
        const QByteArray ping = "ping " + QByteArray::number(step);
        channel.write(QByteArray::fromHex("06000000") + ping);
        QTRY_VERIFY_WITH_TIMEOUT(channel.receivedBodies().contains(ping), 4000);
        channel.setVirtualMs(channel.clock->ms() +
                             15000); // 30 s in all: more than the silence limit, but never silent for it
    }
    QVERIFY(channel.socket.isConnected());
    QCOMPARE(channel.stoppedAtMs.load(), qint64(-1));
}

// A kind with a small cap: a longer body of that kind is dropped as it arrives, without ending
// the connection, and the bodies after it are read in step.
void TestControlChannelSocket::bodyAboveItsKindsCapIsDroppedAndTheChannelGoesOn()
{
    Channel channel;
    channel.socket.setBodyLimit([](qint32 kind) { return kind == 16 ? 64 : TcpSocket::kMaxBodyBytes; });
    QVERIFY(channel.open());
    QByteArray oversize = QByteArray::fromHex("10000000") + QByteArray(1 << 20, '[');
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(oversize.size(), length.data());
    const QByteArray small = QByteArray::fromHex("10000000") + "{}";
    channel.write(length + oversize + QByteArray::fromHex("06000000") + small);
    QTRY_COMPARE(channel.receivedBodies(), QList<QByteArray>{small});
    QVERIFY(channel.socket.isConnected());
}

// The thread of an idle channel sleeps until its next keep-alive is due (the virtual clock stands
// still, so that is one interval of real time), not in a loop of short polls. Measures a real rate.
void TestControlChannelSocket::idleChannelWaitsInsteadOfPolling()
{
    Channel channel;
    QVERIFY(channel.open());
    const qint64 readsBefore = channel.clock->readCount();
    QThread::msleep(1000);
    // About five passes of a few reads each; a poll of 1 ms would read it thousands of times.
    const qint64 reads = channel.clock->readCount() - readsBefore;
    QVERIFY2(reads < 100, qPrintable(QString::number(reads)));
    QVERIFY(channel.socket.isConnected());
}

// A body queued while the thread waits leaves at once, and so does a disconnection: both wake
// the wait rather than being seen at its end (a keep-alive interval later, each time).
void TestControlChannelSocket::queuedBodyAndStopWakeTheWait()
{
    Channel channel;
    QVERIFY(channel.open());
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < 10; ++i) {
        channel.socket.send("b" + QByteArray::number(i));
        QCOMPARE(channel.read(6).toHex(),
                 (QByteArray::fromHex("02000000") + "b" + QByteArray::number(i)).toHex());
    }
    channel.socket.disconnectFromHost();
    QVERIFY(channel.waitStopped());
    // Ten waits cut short take a few ms; ten waited out would take about two seconds.
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(TestControlChannelSocket)
#include "tst_controlchannelsocket.moc"
