/*
 * Checks the stream probe program from outside: its argument parsing through
 * ProbeArguments::parse, and the built executable run as a child process that streams to a
 * StreamReceiver listening on a free loopback port in this process. The process tests read the
 * probe's merged output and its exit status to tell a signal, an end asked for by the room and a
 * refused connection apart.
 */
#include "emulator/StreamReceiver.h"
#include "streaming/probe/ProbeArguments.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

class TestStreamProbe : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void streamsUntilTerminated_data();
    void streamsUntilTerminated();
    void saysHowTheStreamEnded_data();
    void saysHowTheStreamEnded();
};

void TestStreamProbe::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("screen");

    QTest::newRow("host, port and id") << QStringList{"127.0.0.1", "9000", "42"} << true << 0;
    QTest::newRow("with a screen") << QStringList{"127.0.0.1", "9000", "42", "1"} << true << 1;
    QTest::newRow("IPv6 host") << QStringList{"::1", "9000", "42"} << true << 0;
    QTest::newRow("name instead of an address") << QStringList{"localhost", "9000", "42"} << false << 0;
    QTest::newRow("port 0") << QStringList{"127.0.0.1", "0", "42"} << false << 0;
    QTest::newRow("port too large") << QStringList{"127.0.0.1", "65536", "42"} << false << 0;
    QTest::newRow("negative id") << QStringList{"127.0.0.1", "9000", "-1"} << false << 0;
    QTest::newRow("negative screen") << QStringList{"127.0.0.1", "9000", "1", "-1"} << false << 0;
    QTest::newRow("missing id") << QStringList{"127.0.0.1", "9000"} << false << 0;
}

void TestStreamProbe::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, usable);
    QFETCH(int, screen);
    // parse takes the whole command line, so a program name goes first and the listed arguments
    // follow it.
    const ProbeArguments parsed = ProbeArguments::parse(QStringList{"plivora-stream-probe"} + arguments);
    // An empty error is what marks a command line as usable; the parsed fields are compared only
    // then.
    QCOMPARE(parsed.error.isEmpty(), usable);
    if (usable) {
        QCOMPARE(parsed.host, arguments.at(0));
        // The expected port is the text read as a number, so "9000" must come back as 9000.
        QCOMPARE(parsed.port, quint16(arguments.at(1).toUInt()));
        QCOMPARE(parsed.distantId, arguments.at(2).toUInt());
        QCOMPARE(parsed.screenIndex, screen);
    }
}

void TestStreamProbe::streamsUntilTerminated_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestStreamProbe::streamsUntilTerminated()
{
    QFETCH(int, signalNumber);
    StreamReceiver room;
    // Port 0 lets the system choose a free port, which room.port() then reports to the probe.
    QVERIFY(room.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(STREAM_PROBE_PATH, {"127.0.0.1", QString::number(room.port()), "42"});
    QVERIFY(probe.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(room.statistics().framesDecoded >= 3, 20000);
    QByteArray output;
    // readAll drains what has come so far, so the output is gathered across retries until the
    // probe has reported sending frames.
    QTRY_VERIFY_WITH_TIMEOUT((output += probe.readAll()).contains("frames sent"), 5000);
    ::kill(pid_t(probe.processId()), signalNumber);
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 10000);
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QVERIFY((output + probe.readAll()).contains("plivora-stream-probe: stopped after"));
    // The room counts two disconnects from the probe when it stops.
    QTRY_COMPARE(room.statistics().disconnectsReceived, qint64(2));
}

void TestStreamProbe::saysHowTheStreamEnded_data()
{
    QTest::addColumn<bool>("roomListens");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("the room asks for the end") << true << 0 << "the room ended the stream";
    QTest::newRow("nobody listens on the port") << false << 1 << "could not connect to 127.0.0.1:";
}

void TestStreamProbe::saysHowTheStreamEnded()
{
    QFETCH(bool, roomListens);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    StreamReceiver room;
    QVERIFY(room.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = room.port();
    // A port that was just listened on and then closed gives a refused connection, for the failing
    // row.
    if (!roomListens)
        room.close(); // the port now refuses connections
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(STREAM_PROBE_PATH, {"127.0.0.1", QString::number(port), "42"});
    QVERIFY(probe.waitForStarted(5000));
    if (roomListens) {
        QTRY_VERIFY_WITH_TIMEOUT(room.statistics().framesDecoded >= 1, 20000);
        // With frames arriving, the room ends the stream itself; the probe must then exit with
        // code 0 and say why.
        room.disconnectAll();
    }
    QTRY_COMPARE_WITH_TIMEOUT(probe.state(), QProcess::NotRunning, 10000);
    const QByteArray output = probe.readAll();
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), exitCode);
    // On failure the probe's whole output is shown as the message.
    QVERIFY2(output.contains(message.toUtf8()), output.constData());
}

QTEST_GUILESS_MAIN(TestStreamProbe)
#include "tst_streamprobe.moc"
