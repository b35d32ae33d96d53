/*
 * Tests ReceivedPacketQueue, which holds raw input packets until they are taken. Consecutive
 * absolute moves, relative moves, wheel turns and pending-frame counts are merged into one packet,
 * and other packets keep their place. Once maxPackets are waiting, new packets are counted as
 * dropped, except a first disconnect. Packets built with the RemoteInputPackets helpers are pushed
 * in order, then taken back oldest first and compared.
 */
#include "input/RemoteInputPackets.h"
#include "streaming/ReceivedPacketQueue.h"

#include <QtEndian>
#include <QtTest>

namespace {

// Event type codes passed to RemoteInputPackets::mouse; a wheel turn carries its amount in the x
// argument.
constexpr quint8 Move = 0;
constexpr quint8 Release = 1;
constexpr quint8 Press = 2;
constexpr quint8 Wheel = 3;

QByteArray move(float x, float y)
{
    return RemoteInputPackets::mouse("MOUS_EVENT", Move, 0, x, y);
}

QByteArray relativeMove(float dx, float dy)
{
    return RemoteInputPackets::mouse("RPOS_EVENT", Move, 0, dx, dy);
}

QByteArray wheel(float amount)
{
    return RemoteInputPackets::mouse("MOUS_EVENT", Wheel, 0, amount, 0);
}

QByteArray button(quint8 eventType, float x, float y)
{
    return RemoteInputPackets::mouse("MOUS_EVENT", eventType, 0, x, y);
}

QByteArray key(quint16 keyCode)
{
    return RemoteInputPackets::keyboard(0, keyCode, keyCode);
}

// A frame-count packet is the 10-byte tag followed by the count as a 32-bit little-endian integer,
// 14 bytes in all.
QByteArray pending(qint32 count)
{
    QByteArray number(4, '\0');
    qToLittleEndian<qint32>(count, number.data());
    return QByteArray("PENDINGFRA") + number;
}

const QByteArray Disconnect("DISCONNECT");

} // namespace

// What waits in a stream socket's received list after a room's packets came in faster than
// the manager takes them.
class TestReceivedPacketQueue : public QObject
{
    Q_OBJECT
private slots:
    void joinsAndDrops_data();
    void joinsAndDrops();
    void takesOldestFirst();
};

void TestReceivedPacketQueue::joinsAndDrops_data()
{
    QTest::addColumn<int>("maxPackets");
    QTest::addColumn<QList<QByteArray>>("received");
    QTest::addColumn<QList<QByteArray>>("waiting");
    QTest::addColumn<int>("dropped");

    QTest::newRow("absolute moves: the newest position wins")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), move(0.2f, 0.3f), move(0.5f, 0.6f)}
        << QList<QByteArray>{move(0.5f, 0.6f)} << 0;
    // The sums: (1 + 3, 2 - 5) gives (4, -3).
    QTest::newRow("relative moves add up") << 8 << QList<QByteArray>{relativeMove(1, 2), relativeMove(3, -5)}
                                           << QList<QByteArray>{relativeMove(4, -3)} << 0;
    // 30 + 30 - 120 gives -60, so amounts below 120 are added too.
    QTest::newRow("wheel amounts add up, sub-line amounts included")
        << 8 << QList<QByteArray>{wheel(30), wheel(30), wheel(-120)} << QList<QByteArray>{wheel(-60)} << 0;
    QTest::newRow("a key between moves keeps its place")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), key(65), move(0.2f, 0.2f), move(0.3f, 0.3f)}
        << QList<QByteArray>{move(0.1f, 0.1f), key(65), move(0.3f, 0.3f)} << 0;
    QTest::newRow("press and release end a run of moves")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), button(Press, 0.1f, 0.1f),   move(0.2f, 0.2f),
                                  move(0.4f, 0.4f), button(Release, 0.4f, 0.4f), move(0.5f, 0.5f)}
        << QList<QByteArray>{move(0.1f, 0.1f), button(Press, 0.1f, 0.1f), move(0.4f, 0.4f),
                             button(Release, 0.4f, 0.4f), move(0.5f, 0.5f)}
        << 0;
    QTest::newRow("a wheel turn between moves keeps its place")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), wheel(120), move(0.2f, 0.2f)}
        << QList<QByteArray>{move(0.1f, 0.1f), wheel(120), move(0.2f, 0.2f)} << 0;
    QTest::newRow("absolute and relative moves are not joined")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), relativeMove(3, 3)}
        << QList<QByteArray>{move(0.1f, 0.1f), relativeMove(3, 3)} << 0;
    QTest::newRow("repeated keys are all kept") << 8 << QList<QByteArray>{key(65), key(65), key(66)}
                                                << QList<QByteArray>{key(65), key(65), key(66)} << 0;
    // Cut to 20 bytes, the second move no longer reads as a move, so it stays apart from the
    // first.
    QTest::newRow("a short move is not joined")
        << 8 << QList<QByteArray>{move(0.1f, 0.1f), move(0.2f, 0.2f).left(20)}
        << QList<QByteArray>{move(0.1f, 0.1f), move(0.2f, 0.2f).left(20)} << 0;
    QTest::newRow("the newest frame count wins")
        << 8 << QList<QByteArray>{pending(5), pending(9)} << QList<QByteArray>{pending(9)} << 0;
    // Keeping 13 of the 14 bytes leaves the count unreadable.
    QTest::newRow("an unreadable frame count does not hide the one before")
        << 8 << QList<QByteArray>{pending(5), pending(9).left(13)}
        << QList<QByteArray>{pending(5), pending(9).left(13)} << 0;
    QTest::newRow("full: the oldest are kept, the newest dropped")
        << 3 << QList<QByteArray>{key(1), key(2), key(3), key(4), key(5)}
        << QList<QByteArray>{key(1), key(2), key(3)} << 2;
    // With room for 2, key 1 and the first move fill the queue and key 2 is dropped. The last move
    // then replaces the waiting move, so only one packet counts as dropped.
    QTest::newRow("full: a move still joins the waiting one")
        << 2 << QList<QByteArray>{key(1), move(0.1f, 0.1f), key(2), move(0.7f, 0.8f)}
        << QList<QByteArray>{key(1), move(0.7f, 0.8f)} << 1;
    // With room for 1, the first disconnect goes in past the limit and the second counts as the
    // one drop.
    QTest::newRow("full: a disconnect is kept, once")
        << 1 << QList<QByteArray>{key(1), Disconnect, Disconnect} << QList<QByteArray>{key(1), Disconnect}
        << 1;
}

void TestReceivedPacketQueue::joinsAndDrops()
{
    QFETCH(int, maxPackets);
    QFETCH(QList<QByteArray>, received);
    QFETCH(QList<QByteArray>, waiting);
    QFETCH(int, dropped);
    ReceivedPacketQueue queue(maxPackets);
    for (const QByteArray& packet : received)
        queue.push(packet);
    QList<QByteArray> taken;
    while (!queue.isEmpty())
        taken.append(queue.takeFirst());
    // Taking everything back checks both the order and the merged contents; the drop count is read
    // after the queue is empty.
    QCOMPARE(taken, waiting);
    QCOMPARE(queue.droppedCount(), qint64(dropped));
}

void TestReceivedPacketQueue::takesOldestFirst()
{
    ReceivedPacketQueue queue(2);
    // An empty queue gives a null QByteArray rather than failing.
    QVERIFY(queue.takeFirst().isNull());
    queue.push(key(1));
    queue.push(key(2));
    QCOMPARE(queue.takeFirst(), key(1));
    queue.push(key(3)); // room again once one was taken
    QCOMPARE(queue.size(), 2);
    QCOMPARE(queue.takeFirst(), key(2));
    QCOMPARE(queue.takeFirst(), key(3));
    QVERIFY(queue.isEmpty());
}

QTEST_APPLESS_MAIN(TestReceivedPacketQueue)
#include "tst_receivedpacketqueue.moc"
