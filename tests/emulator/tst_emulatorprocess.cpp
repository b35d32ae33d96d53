// Runs the plivora-room-emulator command as a person would.
#include "emulator/DiscoveryDatagram.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

class TestEmulatorProcess : public QObject
{
    Q_OBJECT

private slots:
    // A bad value must make the real program exit normally with status 2, explain itself on
    // standard error and print nothing on standard output.
    void badValueExitsWithStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("bad port") << QStringList{"--port", "99999"} << "--port";
        QTest::newRow("bad code") << QStringList{"--code", "AB"} << "--code";
        QTest::newRow("unknown option") << QStringList{"--loud"} << "loud";
    }
    void badValueExitsWithStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, messagePart);
        QProcess process;
        process.start(ROOM_EMULATOR_PATH, arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(error.contains(messagePart), qPrintable(error));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    void helpExitsWithStatusZero()
    {
        QProcess process;
        process.start(ROOM_EMULATOR_PATH, {"--help"});
        QVERIFY(process.waitForFinished(10000));
        // Help goes to standard output and ends with status 0.
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("--max-users"));
    }

    void printsOneLinePerEvent()
    {
        QProcess process;
        // An address no other test here uses, since the discovery port is fixed at 48504; port 0
        // lets the system pick the TCP port.
        process.start(ROOM_EMULATOR_PATH, {"--address", "127.0.6.1", "--port", "0", "--name", "Salle B"});
        QVERIFY(process.waitForStarted(10000));
        // The start line, then the code it picked since none was given.
        QStringList lines;
        // Output can arrive in pieces, so whole lines are collected until there are two; a timeout
        // fails and shows the lines read so far.
        while (lines.size() < 2) {
            if (!process.canReadLine())
                QVERIFY2(process.waitForReadyRead(10000), qPrintable(lines.join('\n')));
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).trimmed());
        }
        QVERIFY2(lines.first().contains("room \"Salle B\" id 1 kind 2"), qPrintable(lines.first()));
        // The second line ends with the picked code after "room code: ".
        const QString code = lines.last().section("room code: ", 1).trimmed();
        QCOMPARE(code.size(), 5);

        QUdpSocket client;
        QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
        // The request goes to the default discovery port on the room's address; the reply's five
        // code bytes at offset 271 must echo the code.
        client.writeDatagram(DiscoveryDatagram::buildRequest(code), QHostAddress("127.0.6.1"), 48504);
        QVERIFY(client.waitForReadyRead(10000));
        QCOMPARE(client.receiveDatagram().data().mid(271, 5), code.toUtf8());

        if (!process.canReadLine())
            QVERIFY(process.waitForReadyRead(10000));
        // Each answered request adds one line naming the code and the reply length.
        const QString event = QString::fromUtf8(process.readLine());
        QVERIFY2(event.contains(QString("asked for %1: answered with 288 bytes").arg(code)),
                 qPrintable(event));
        // The emulator runs until stopped, so it is killed and reaped before the test ends.
        process.kill();
        QVERIFY(process.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestEmulatorProcess)
#include "tst_emulatorprocess.moc"
