// The update check on its own thread: its end comes back queued to the owner's thread, and a stop
// ends a check that waits on a silent room without waiting out its limits.
#include "UpdateRoom.h"
#include "update/UpdateCheckThread.h"
#include "update/UpdateManager.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

namespace {

const QHostAddress kRoomAddress("127.6.5.11");

} // namespace

class UpdateCheckThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void endComesBackOnTheOwnersThread_data()
    {
        QTest::addColumn<bool>("withRoom");
        QTest::addColumn<int>("response");
        QTest::newRow("room answers 1 optional") << true << 2;
        // Without setRoom no request is sent, so the response stays at 0 and the room sees no
        // action.
        QTest::newRow("no room: nobody asked") << false << 0;
    }
    // The connection uses this as its context object, so the slot is queued to the test's thread;
    // QTRY_COMPARE spins the event loop that delivers it.
    void endComesBackOnTheOwnersThread()
    {
        QFETCH(bool, withRoom);
        QFETCH(int, response);
        UpdateRoom room(kRoomAddress);
        QVERIFY(room.isStarted());
        UpdateServiceOptions options;
        options.verdict = 1;
        room.setOptions(options);
        UpdateManager manager;
        manager.setApplicationInformation("PLIVORA_CLIENT", "25.12.1", "1.2");
        UpdateCheckThread thread;
        thread.setUpdateManager(&manager);
        if (withRoom)
            thread.setRoom(kRoomAddress, room.port());
        QList<QThread*> endedOn;
        connect(&thread, &UpdateCheckThread::sigUpdateChecked, this,
                [&endedOn] { endedOn.append(QThread::currentThread()); });
        thread.start();
        QTRY_COMPARE(endedOn.size(), 1);
        QCOMPARE(endedOn.first(), QThread::currentThread());
        QVERIFY(thread.wait(5000));
        QCOMPARE(manager.getUpdateResponse(), response);
        QCOMPARE(room.actions().size(), withRoom ? 1 : 0);
    }

    // Both limits are raised to 60 s, so only stopAndJoin can end the check within the 2 s
    // allowed.
    void stopEndsACheckOnASilentRoom()
    {
        QTcpServer silent; // accepts and never answers
        QVERIFY(silent.listen(kRoomAddress, 0));
        UpdateManager manager;
        UpdateLimits limits;
        limits.replyTimeoutMs = 60000;
        limits.checkTimeLimitMs = 60000;
        manager.setLimits(limits);
        UpdateCheckThread thread;
        thread.setUpdateManager(&manager);
        thread.setRoom(kRoomAddress, silent.serverPort());
        thread.start();
        QVERIFY(silent.waitForNewConnection(5000)); // the check now waits for the verdict
        QElapsedTimer stopping;
        stopping.start();
        thread.stopAndJoin(5000);
        QVERIFY(thread.isFinished());
        QVERIFY2(stopping.elapsed() < 2000, qPrintable(QString::number(stopping.elapsed())));
    }
};

QTEST_GUILESS_MAIN(UpdateCheckThreadTest)
#include "tst_updatecheckthread.moc"
