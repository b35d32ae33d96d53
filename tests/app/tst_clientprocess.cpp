// The real client executable on the test X server: one instance per user.
#include "support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

class TestClientProcess : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceHandsOverAndEnds()
    {
        TemporaryHome home;
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(first.waitForStarted(5000));
        const QString endpoint = home.path() + "/runtime/AppPlivoraAccessClient";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(endpoint), 10000);

        QElapsedTimer timer;
        timer.start();
        QProcess second;
        second.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(second.waitForFinished(5000));
        const qint64 elapsedMs = timer.elapsed();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(elapsedMs < 1100, qPrintable(QString("second instance took %1 ms").arg(elapsedMs)));
        QCOMPARE(first.state(), QProcess::Running);

        // Another user (own runtime folder) starts a client of its own.
        TemporaryHome otherUser;
        QProcess third;
        third.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(third.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(otherUser.path() + "/runtime/AppPlivoraAccessClient"), 10000);
        QCOMPARE(third.state(), QProcess::Running);

        third.terminate();
        first.terminate();
        QVERIFY(third.waitForFinished(5000));
        QVERIFY(first.waitForFinished(5000));
    }
};

QTEST_GUILESS_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
