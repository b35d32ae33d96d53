#include "app/InstanceGuard.h"
#include "support/TemporaryHome.h"

#include <QLocalSocket>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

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

    // Without a usable runtime folder the endpoint goes to a private folder of this user's own in
    // the temporary folder; one that others could reach is never used.
    void withoutRuntimeFolder_data()
    {
        QTest::addColumn<QString>("existing"); // what is already at the folder's place
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing yet") << "" << true;
        QTest::newRow("a private folder") << "private" << true;
        QTest::newRow("a folder open to all") << "open" << false;
        QTest::newRow("a link to a private folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }

    void withoutRuntimeFolder()
    {
        QFETCH(QString, existing);
        QFETCH(bool, usable);
        TemporaryHome home;
        // No runtime folder can be made under a file, nor can the toolkit's own fallback in the
        // temporary folder ("runtime-<user>") be taken when a file holds its place.
        const passwd* user = getpwuid(geteuid());
        QVERIFY(user);
        for (const QString& name : {QString("blocker"), "runtime-" + QString::fromLocal8Bit(user->pw_name)}) {
            QFile blocker(home.path() + "/" + name);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_RUNTIME_DIR", (home.path() + "/blocker/runtime").toUtf8());
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", home.path().toUtf8());
        const auto restoreTemp = qScopeGuard([&] {
            if (oldTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTemp);
        });

        const QString folder = home.path() + "/plivora-client-" + QString::number(geteuid());
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        if (existing == "private" || existing == "open") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, existing == "open" ? ownerOnly | QFile::ReadOther |
                                                                           QFile::WriteOther | QFile::ExeOther
                                                                     : ownerOnly));
        } else if (existing == "link") {
            QVERIFY(QDir().mkpath(home.path() + "/elsewhere"));
            QVERIFY(QFile::setPermissions(home.path() + "/elsewhere", ownerOnly));
            QVERIFY(QFile::link(home.path() + "/elsewhere", folder));
        } else if (existing == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QWidget window;
        InstanceGuardServer guard(&window);
        if (usable) {
            QCOMPARE(InstanceGuard::endpoint(), folder + "/AppPlivoraAccessClient");
            QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     ownerOnly);
            QVERIFY(guard.listen());
            QVERIFY(InstanceGuard::notifyRunningInstance());
        } else {
            QCOMPARE(InstanceGuard::endpoint(), QString());
            QVERIFY(!guard.listen());
            QVERIFY(!InstanceGuard::notifyRunningInstance());
        }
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
