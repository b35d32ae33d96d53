// The update check against a room emulator on loopback, on its own thread.
#include "UpdateRoom.h"
#include "update/UpdateManager.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QHostAddress kRoomAddress("127.6.5.1");

UpdateServiceOptions answering(int verdict, bool keepAliveFirst = false)
{
    UpdateServiceOptions options;
    options.verdict = verdict;
    options.keepAliveFirst = keepAliveFirst;
    return options;
}

} // namespace

class UpdateCheckTest : public QObject
{
    Q_OBJECT

private slots:
    // The verdict byte maps to a response: 0 to 0, 1 to 2, 2 to 1, 3 to 3, 4 to 4. Unknown bytes
    // keep the earlier response; for example, an earlier 4 gives 4, and a following 7 leaves it at
    // 4.
    void followsTheVerdict_data()
    {
        QTest::addColumn<int>("earlierVerdict"); // -1: no check before
        QTest::addColumn<bool>("keepAliveFirst");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("response");
        QTest::newRow("0 up to date") << 1 << false << 0 << 0;
        QTest::newRow("1 optional") << -1 << false << 1 << 2;
        QTest::newRow("keep-alive, then 2 required") << -1 << true << 2 << 1;
        QTest::newRow("3 client too recent") << -1 << false << 3 << 3;
        QTest::newRow("4 no update") << -1 << false << 4 << 4;
        QTest::newRow("7 keeps the response") << 4 << false << 7 << 4;
        QTest::newRow("255 keeps the response") << 1 << true << 255 << 2;
    }
    void followsTheVerdict()
    {
        QFETCH(int, earlierVerdict);
        QFETCH(bool, keepAliveFirst);
        QFETCH(int, verdict);
        QFETCH(int, response);
        UpdateRoom room(kRoomAddress);
        QVERIFY(room.isStarted());
        UpdateManager manager;
        manager.setApplicationInformation("PLIVORA_CLIENT", "25.12.1", "1.2");
        manager.setHost(kRoomAddress, room.port());
        // A negative earlier verdict skips the first check.
        if (earlierVerdict >= 0) {
            room.setOptions(answering(earlierVerdict));
            QVERIFY(manager.checkUpdate());
        }
        room.setOptions(answering(verdict, keepAliveFirst));
        QVERIFY(manager.checkUpdate()); // an unknown byte is an answer all the same
        QCOMPARE(manager.getUpdateResponse(), response);
        // Unknown verdicts also ask with "check".
        QCOMPARE(room.actions().last(), QString("check"));
    }

    // A failed check leaves the earlier response in place.
    void failuresKeepTheResponse_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("room closes at once") << "close";
        QTest::newRow("nobody listens") << "no room";
        QTest::newRow("silent listener") << "silent";
    }
    // A first successful check with verdict 1 sets the response to 2. Each failure must then
    // return false and leave that 2.
    void failuresKeepTheResponse()
    {
        QFETCH(QString, failure);
        UpdateRoom room(kRoomAddress);
        UpdateManager manager;
        manager.setHost(kRoomAddress, room.port());
        room.setOptions(answering(1));
        QVERIFY(manager.checkUpdate());
        QCOMPARE(manager.getUpdateResponse(), 2);

        // Declared outside the branch so it keeps listening while the check runs.
        QTcpServer silent; // accepts and never answers
        if (failure == "close") {
            room.setCloseAfterAccept(true);
        } else if (failure == "no room") {
            // Takes a free port, hands it to the manager, then closes it so nobody listens there
            // when the check connects.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress("127.6.5.2"), 0));
            manager.setHost(QHostAddress("127.6.5.2"), probe.serverPort());
            probe.close();
        } else {
            QVERIFY(silent.listen(QHostAddress("127.6.5.3"), 0));
            manager.setHost(QHostAddress("127.6.5.3"), silent.serverPort());
        }
        QVERIFY(!manager.checkUpdate());
        QCOMPARE(manager.getUpdateResponse(), 2);
    }

    // Keep-alives that never end do not hold the check beyond its overall limit.
    void endlessKeepAlivesEndTheCheck()
    {
        // A plain server with no update service. Once a peer connects, the timer writes four zero
        // bytes to it every 5 ms.
        QTcpServer room;
        QVERIFY(room.listen(kRoomAddress, 0));
        UpdateManager manager;
        UpdateLimits limits;
        limits.checkTimeLimitMs = 300;
        manager.setLimits(limits);
        manager.setHost(kRoomAddress, room.serverPort());
        QTcpSocket* peer = nullptr;
        QTimer flood;
        QObject::connect(&room, &QTcpServer::newConnection, [&] { peer = room.nextPendingConnection(); });
        QObject::connect(&flood, &QTimer::timeout, [&] {
            if (peer)
                peer->write(QByteArray(4, '\0'));
        });
        flood.start(5);
        std::atomic<bool> done{false};
        bool answered = true;
        // The check blocks, so it runs on its own thread while this thread's event loop serves the
        // server and the timer, for at most 10 s.
        std::thread checker([&] {
            answered = manager.checkUpdate();
            done = true;
        });
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done && elapsed.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Read before the teardown, because the abort below can end a check that had not ended in
        // time.
        const bool endedInTime = done;
        flood.stop();
        if (peer)
            peer->abort(); // lets a check without an overall limit end too
        // Joined before answered is read, so the read does not race the checker's write.
        checker.join();
        QVERIFY(endedInTime);
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "tst_updatecheck.moc"
