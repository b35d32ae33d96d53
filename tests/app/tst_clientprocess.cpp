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

    // Nothing on the terminal at a normal start, even without XDG_RUNTIME_DIR; the instance
    // endpoint then lies in the toolkit's own fallback folder under the temporary folder.
    void startsQuietly()
    {
        TemporaryHome home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("QT_LOGGING_RULES");
        environment.insert("TMPDIR", home.path());
        QProcess client;
        client.setProcessEnvironment(environment);
        client.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(client.waitForStarted(5000));
        const QDir temporary(home.path());
        QTRY_VERIFY_WITH_TIMEOUT(!temporary.entryList({"runtime-*"}, QDir::Dirs).isEmpty(), 10000);
        const QString runtime = home.path() + "/" + temporary.entryList({"runtime-*"}, QDir::Dirs).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + "/AppPlivoraAccessClient"), 10000);
        client.terminate();
        QVERIFY(client.waitForFinished(5000));
        const QByteArray output = client.readAllStandardOutput() + client.readAllStandardError();
        QVERIFY2(output.isEmpty(), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestClientProcess)
#include "tst_clientprocess.moc"
