#include "app/InstanceGuard.h"
#include "support/TemporaryHome.h"

#include <QLocalSocket>
#include <QWidget>
#include <QtTest>

class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void endpointIsInPrivateRuntimeFolder()
    {
        TemporaryHome home;
        QCOMPARE(InstanceGuard::endpoint(), home.path() + "/runtime/AppPlivoraAccessClient");
    }

    void messages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("raised");
        QTest::newRow("FOCUS, visible") << QByteArray("FOCUS") << true << true;
        QTest::newRow("FOCUS, hidden") << QByteArray("FOCUS") << false << false;
        QTest::newRow("lower case") << QByteArray("focus") << true << false;
        QTest::newRow("trailing line feed") << QByteArray("FOCUS\n") << true << false;
        QTest::newRow("other text") << QByteArray("HELLO") << true << false;
        QTest::newRow("nothing") << QByteArray() << true << false;
        QTest::newRow("text after NUL ignored") << QByteArray("FOCUS\0junk", 10) << true << true;
    }
    void messages()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, visible);
        QFETCH(bool, raised);
        TemporaryHome home;
        QWidget window;
        if (visible)
            window.show();
        InstanceGuardServer guard(&window);
        QVERIFY(guard.listen());
        QSignalSpy raisedSpy(&guard, &InstanceGuardServer::windowRaised);

        QLocalSocket client;
        client.connectToServer(InstanceGuard::endpoint());
        QVERIFY(client.waitForConnected(1000));
        client.write(message);
        client.flush();
        // The guard closes every connection, whatever it sent.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 2000);
        QCOMPARE(raisedSpy.count(), raised ? 1 : 0);
    }

    void clientSideReachesOnlyTheSameUser()
    {
        TemporaryHome first;
        QWidget window;
        window.show();
        InstanceGuardServer guard(&window);
        QVERIFY(guard.listen());
        QSignalSpy raisedSpy(&guard, &InstanceGuardServer::windowRaised);

        QVERIFY(InstanceGuard::notifyRunningInstance());
        QTRY_COMPARE(raisedSpy.count(), 1);

        TemporaryHome other; // another runtime folder: another user
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!InstanceGuard::notifyRunningInstance());
        QVERIFY(timer.elapsed() < 1200);
        QTest::qWait(100);
        QCOMPARE(raisedSpy.count(), 1);
    }

    void staleEndpointIsReplaced()
    {
        TemporaryHome home;
        QFile stale(InstanceGuard::endpoint());
        QVERIFY(stale.open(QIODevice::WriteOnly)); // left over by a crashed instance
        stale.close();
        QWidget window;
        InstanceGuardServer guard(&window);
        QVERIFY(guard.listen());
        QVERIFY(guard.isListening());
    }
};

QTEST_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"
