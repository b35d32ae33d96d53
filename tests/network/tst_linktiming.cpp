/*
 * Checks, at exact millisecond edges, the four decisions LinkTiming makes from a socket's
 * LinkTimes: whether a keep-alive is due, whether the peer has been silent too long, whether a
 * body has run overdue, and how long to wait until the next of these. Each limit is crossed only
 * when the elapsed time is greater than it. The wait is the smallest gap to any deadline still
 * armed. kNever as the last receipt turns the silence check off, while kNever as the last send
 * makes a keep-alive due at once.
 */
#include "network/LinkTiming.h"

#include <QtTest>

namespace {
constexpr qint64 never = LinkTimes::kNever;
// The control channel's limits and the stream sockets' (no body limit there).
const LinkTiming control{200, 20000, 60000};
const LinkTiming stream{200, 19999};

// The body field stays at kNever unless given, which is how rows say that no body is under way.
LinkTimes at(qint64 sentMs, qint64 receivedMs, qint64 bodyMs = never)
{
    LinkTimes times;
    times.lastSentMs = sentMs;
    times.lastReceivedMs = receivedMs;
    times.bodyStartedMs = bodyMs;
    return times;
}
} // namespace

// Registers LinkTimes with Qt's meta-type system so it can be a column of test data.
Q_DECLARE_METATYPE(LinkTimes)

class LinkTimingTest : public QObject
{
    Q_OBJECT

private slots:
    void decidesAtTheMillisecond_data();
    void decidesAtTheMillisecond();
};

// Each row: what the socket last did, the time now, and what the rule says then.
void LinkTimingTest::decidesAtTheMillisecond_data()
{
    QTest::addColumn<QString>("socket"); // whose limits: "control" or "stream"
    QTest::addColumn<LinkTimes>("times");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<qint64>("waitMs"); // msUntilDue

    QTest::newRow("just connected") << "control" << at(1000, 1000) << qint64(1000) << false << false << false
                                    << qint64(201);
    QTest::newRow("200 ms after sending: not more than 200 yet")
        << "control" << at(1000, 1000) << qint64(1200) << false << false << false << qint64(1);
    QTest::newRow("201 ms after sending: keep-alive")
        << "control" << at(1000, 1000) << qint64(1201) << true << false << false << qint64(0);
    QTest::newRow("nothing sent yet: keep-alive at once")
        << "stream" << at(never, 0) << qint64(0) << true << false << false << qint64(0);
    QTest::newRow("control: 20000 ms of silence is still allowed")
        << "control" << at(21000, 1000) << qint64(21000) << false << false << false << qint64(1);
    QTest::newRow("control: 20001 ms of silence ends it")
        << "control" << at(21000, 1000) << qint64(21001) << false << true << false << qint64(0);
    QTest::newRow("stream: 19999 ms of silence is still allowed")
        << "stream" << at(19999, 0) << qint64(19999) << false << false << false << qint64(1);
    QTest::newRow("stream: 20000 ms of silence ends it")
        << "stream" << at(20000, 0) << qint64(20000) << false << true << false << qint64(0);
    QTest::newRow("nothing received yet: never silent")
        << "control" << at(50000, never) << qint64(50000) << false << false << false << qint64(201);
    // Keep-alive falls due at 20950 + 201 = 21151 and silence at 1000 + 20001 = 21001. From 20990
    // the nearer one is 11 ms away, so the wait is 11, not 161.
    QTest::newRow("silence due before the keep-alive: the wait ends at the silence")
        << "control" << at(20950, 1000) << qint64(20990) << false << false << false << qint64(11);
    QTest::newRow("body begun 60000 ms ago is still allowed")
        << "control" << at(60000, 60000, 0) << qint64(60000) << false << false << false << qint64(1);
    QTest::newRow("body begun 60001 ms ago is overdue")
        << "control" << at(60001, 60001, 0) << qint64(60001) << false << false << true << qint64(0);
    QTest::newRow("stream sockets have no body limit")
        << "stream" << at(60001, 60001, 0) << qint64(60001) << false << false << false << qint64(201);
    QTest::newRow("no body under way")
        << "control" << at(90000, 90000) << qint64(90000) << false << false << false << qint64(201);
    // The wait still counts from the last send: 1000 + 201 - 900 gives 301, even though the clock
    // reads earlier than that send.
    QTest::newRow("clock behind the last send: waits out one interval at most")
        << "control" << at(1000, 1000) << qint64(900) << false << false << false << qint64(301);
}

void LinkTimingTest::decidesAtTheMillisecond()
{
    QFETCH(QString, socket);
    // Any name other than "stream" uses the control limits.
    const LinkTiming& timing = socket == QLatin1String("stream") ? stream : control;
    QFETCH(LinkTimes, times);
    QFETCH(qint64, nowMs);
    QFETCH(bool, keepAlive);
    QFETCH(bool, silent);
    QFETCH(bool, overdue);
    QFETCH(qint64, waitMs);

    QCOMPARE(timing.keepAliveDue(times, nowMs), keepAlive);
    QCOMPARE(timing.silentTooLong(times, nowMs), silent);
    QCOMPARE(timing.bodyOverdue(times, nowMs), overdue);
    QCOMPARE(timing.msUntilDue(times, nowMs), waitMs);
}

// No application object is created, since nothing here needs one.
QTEST_APPLESS_MAIN(LinkTimingTest)
#include "tst_linktiming.moc"
