/*
 * Tests EmulatorOptions::parse, which turns a command line into an outcome (run, show help or bad
 * usage), the room settings, whether a code was given, and a set of fault switches. The parse
 * helper puts a program name first because EmulatorOptions::parse takes the whole argument list.
 * The rows cover the defaults, every accepted option at its edge value, and each rejected value.
 * For a rejected value the outcome must be BadUsage and the message text must name the offending
 * option.
 */
#include "emulator/EmulatorOptions.h"

#include <QtTest>

namespace {
EmulatorOptions parse(const QStringList& options)
{
    return EmulatorOptions::parse(QStringList{"plivora-room-emulator"} + options);
}
} // namespace

class TestEmulatorOptions : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const EmulatorOptions options = parse({});
        QCOMPARE(int(options.outcome), int(EmulatorOptions::Outcome::Run));
        QCOMPARE(options.room.address, QHostAddress("127.0.0.1"));
        QCOMPARE(options.room.tcpPort, quint16(18413));
        QCOMPARE(options.room.discoveryPort, quint16(48504));
        QCOMPARE(options.room.kind, 2);
        QCOMPARE(options.room.id, quint32(1));
        QVERIFY(!options.codeWasGiven);
        // Random codes avoid the look-alikes O/0 and I/1.
        for (int i = 0; i < 200; ++i) {
            const QString code = parse({}).room.code;
            QVERIFY2(QRegularExpression("^[A-HJ-NP-Z2-9]{5}$").match(code).hasMatch(), qPrintable(code));
        }
        // By default code tests are answered at once and discovery replies keep their full 288
        // bytes.
        QCOMPARE(options.faults.codeTestTiming, CodeTestTiming::Immediate);
        QCOMPARE(options.faults.discoveryReplyBytes, 288);
    }

    void givenValues()
    {
        // Each value sits at its accepted edge: port 0, the largest unsigned 32-bit id, the
        // largest 16-bit kind and the largest signed 32-bit max users count.
        const EmulatorOptions options = parse({"--address",
                                               "127.0.0.7",
                                               "--port",
                                               "0",
                                               "--code",
                                               "ab1CD",
                                               "--name",
                                               "Salle Été",
                                               "--id",
                                               "4294967295",
                                               "--kind",
                                               "65535",
                                               "--users",
                                               "4",
                                               "--max-users",
                                               "2147483647",
                                               "--silent-udp",
                                               "--reply-bytes",
                                               "100",
                                               "--code-test-delay",
                                               "2500",
                                               "--empty-frame-first",
                                               "--close-after-accept"});
        QCOMPARE(int(options.outcome), int(EmulatorOptions::Outcome::Run));
        QCOMPARE(options.room.address, QHostAddress("127.0.0.7"));
        QCOMPARE(options.room.tcpPort, quint16(0));
        QCOMPARE(options.room.code, QString("AB1CD")); // clients search in capitals
        // codeWasGiven separates a chosen code from the random default.
        QVERIFY(options.codeWasGiven);
        QCOMPARE(options.room.name, QStringLiteral("Salle Été"));
        QCOMPARE(options.room.id, quint32(4294967295u));
        QCOMPARE(options.room.kind, 65535);
        QCOMPARE(options.room.usersCount, 4);
        QCOMPARE(options.room.maxUsersCount, 2147483647);
        QVERIFY(options.faults.silentDiscovery);
        QCOMPARE(options.faults.discoveryReplyBytes, 100);
        // Giving a delay switches the timing to Late and keeps the delay in milliseconds.
        QCOMPARE(options.faults.codeTestTiming, CodeTestTiming::Late);
        QCOMPARE(options.faults.codeTestDelayMs, 2500);
        QVERIFY(options.faults.emptyFrameBeforeCodeTestReply);
        QVERIFY(options.faults.closeAfterAccept);
    }

    void codeTestNever()
    {
        const EmulatorOptions options = parse({"--code-test-never"});
        QCOMPARE(int(options.outcome), int(EmulatorOptions::Outcome::Run));
        QCOMPARE(options.faults.codeTestTiming, CodeTestTiming::Never);
    }

    void badValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("messagePart");
        // Ports must be decimal numbers from 0 to 65535; a negative sign or trailing letters are
        // refused.
        QTest::newRow("port too large") << QStringList{"--port", "65536"} << "--port";
        QTest::newRow("port negative") << QStringList{"--port", "-1"} << "--port";
        QTest::newRow("port not a number") << QStringList{"--port", "80a"} << "--port";
        // Only numeric addresses are accepted: a host name is refused, and so is an out-of-range
        // octet.
        QTest::newRow("address is a name") << QStringList{"--address", "localhost"} << "--address";
        QTest::newRow("address malformed") << QStringList{"--address", "127.0.0.256"} << "--address";
        // Codes must be exactly five characters; lower case is accepted and uppercased, but an
        // underscore or an accented letter is refused.
        QTest::newRow("code too short") << QStringList{"--code", "ABCD"} << "--code";
        QTest::newRow("code too long") << QStringList{"--code", "ABCDEF"} << "--code";
        QTest::newRow("code with underscore") << QStringList{"--code", "AB_DE"} << "--code";
        QTest::newRow("code with accent") << QStringList{"--code", QStringLiteral("ABCDÉ")} << "--code";
        // 256 characters would not fit the reply's 255-byte name field.
        QTest::newRow("name too long") << QStringList{"--name", QString(256, 'n')} << "--name";
        QTest::newRow("id too large") << QStringList{"--id", "4294967296"} << "--id";
        QTest::newRow("kind too large") << QStringList{"--kind", "65536"} << "--kind";
        // Negative user counts are refused here, although the datagram builder itself writes them.
        QTest::newRow("users negative") << QStringList{"--users", "-3"} << "--users";
        QTest::newRow("max users too large") << QStringList{"--max-users", "2147483648"} << "--max-users";
        // 65508 is one byte above 65507, the largest UDP payload over IPv4.
        QTest::newRow("reply bytes too large") << QStringList{"--reply-bytes", "65508"} << "--reply-bytes";
        // A delay and "never" contradict each other, and the message must say the two exclude each
        // other.
        QTest::newRow("delay and never together")
            << QStringList{"--code-test-delay", "5", "--code-test-never"} << "exclude";
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "colour";
        QTest::newRow("missing value") << QStringList{"--port"} << "port";
        // Positional arguments are not allowed; the message quotes the stray word.
        QTest::newRow("stray argument") << QStringList{"extra"} << "extra";
    }
    void badValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, messagePart);
        const EmulatorOptions options = parse(arguments);
        QCOMPARE(int(options.outcome), int(EmulatorOptions::Outcome::BadUsage));
        QVERIFY2(options.text.contains(messagePart), qPrintable(options.text));
    }

    void help()
    {
        const EmulatorOptions options = parse({"--help"});
        QCOMPARE(int(options.outcome), int(EmulatorOptions::Outcome::ShowHelp));
        // The help text must list every room option.
        for (const char* option :
             {"--address", "--port", "--code", "--name", "--id", "--kind", "--users", "--max-users"})
            QVERIFY2(options.text.contains(option), option);
    }
};

QTEST_GUILESS_MAIN(TestEmulatorOptions)
#include "tst_emulatoroptions.moc"
