/*
 * Checks StreamInputScript, which turns a line-based text script into steps, each carrying a ready
 * packet and the delay before it. parse takes the whole text; load reads the same text from a file
 * and reports a missing file through error. One group of tests pins the exact packets of every
 * command, one checks how waits add up, one checks that a bad line gives an error naming its line
 * and no steps at all, and one checks loading from a file. Nothing here needs an event loop, so
 * QTEST_APPLESS_MAIN is used.
 */
#include "emulator/StreamInputScript.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStreamInputScript : public QObject
{
    Q_OBJECT

private slots:
    void packetsOfCommands_data();
    void packetsOfCommands();
    void delaysAddUp();
    void badLinesAreReported_data();
    void badLinesAreReported();
    void loadsFile();
};

void TestStreamInputScript::packetsOfCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<QByteArray>>("packets");

    const QByteArray mouseTag = QByteArray::fromHex("4d4f55535f4556454e54");    // "MOUS_EVENT"
    const QByteArray relativeTag = QByteArray::fromHex("52504f535f4556454e54"); // "RPOS_EVENT"
    const QByteArray keyboardTag = QByteArray::fromHex("4b4559425f4556454e54"); // "KEYB_EVENT"
    // Mouse and relative-move packets carry this pointer id after their tag; keyboard packets have
    // none.
    const QByteArray pointerId = QByteArray::fromHex("01000000");

    QTest::newRow("move") << QStringLiteral("move 0.5 0.25")
                          << QList<QByteArray>{mouseTag + pointerId +
                                               QByteArray::fromHex("0000003f0000803e0000")};
    // One click line becomes two packets at the same point, one for the press and one for the
    // release.
    QTest::newRow("click_left") << QStringLiteral("click left 0.5 0.5")
                                << QList<QByteArray>{
                                       mouseTag + pointerId + QByteArray::fromHex("0000003f0000003f0200"),
                                       mouseTag + pointerId + QByteArray::fromHex("0000003f0000003f0100")};
    QTest::newRow("press_right") << QStringLiteral("press right 1 0")
                                 << QList<QByteArray>{mouseTag + pointerId +
                                                      QByteArray::fromHex("0000803f000000000202")};
    // A button can also be given as a number instead of a name.
    QTest::newRow("release_numbered_button")
        << QStringLiteral("release 7 0 0")
        << QList<QByteArray>{mouseTag + pointerId + QByteArray::fromHex("00000000000000000107")};
    // wheel takes a single amount and no coordinates.
    QTest::newRow("wheel_down_two_lines")
        << QStringLiteral("wheel -120")
        << QList<QByteArray>{mouseTag + pointerId + QByteArray::fromHex("0000f0c2000000000300")};
    QTest::newRow("relative_move") << QStringLiteral("rmove 10 -5")
                                   << QList<QByteArray>{relativeTag + pointerId +
                                                        QByteArray::fromHex("000020410000a0c00000")};
    QTest::newRow("key_down_left_arrow")
        << QStringLiteral("key down 37")
        << QList<QByteArray>{keyboardTag + QByteArray::fromHex("0025002500")};
    // An optional trailing value follows the key code; 0 here.
    QTest::newRow("key_up_alt_without_character")
        << QStringLiteral("key up 18 0")
        << QList<QByteArray>{keyboardTag + QByteArray::fromHex("0112000000")};
    // Each character becomes a down packet and an up packet, the space included, so three
    // characters make six packets.
    QTest::newRow("type_text_with_space")
        << QStringLiteral("type é b") << QList<QByteArray>{keyboardTag + QByteArray::fromHex("000000e900"),
                                                           keyboardTag + QByteArray::fromHex("010000e900"),
                                                           keyboardTag + QByteArray::fromHex("0000002000"),
                                                           keyboardTag + QByteArray::fromHex("0100002000"),
                                                           keyboardTag + QByteArray::fromHex("0000006200"),
                                                           keyboardTag + QByteArray::fromHex("0100006200")};
    // disconnect is a bare packet with no pointer id or payload.
    QTest::newRow("disconnect") << QStringLiteral("disconnect")
                                << QList<QByteArray>{QByteArray::fromHex("444953434f4e4e454354")};
    // A comment line gives no steps and no error.
    QTest::newRow("comment") << QStringLiteral("# move 0 0") << QList<QByteArray>{};
}

void TestStreamInputScript::packetsOfCommands()
{
    QFETCH(QString, line);
    QFETCH(QList<QByteArray>, packets);
    // A single line is parsed as a whole script.
    const StreamInputScript script = StreamInputScript::parse(line);
    QCOMPARE(script.error, QString());
    QList<QByteArray> parsed;
    for (const StreamInputScript::Step& step : script.steps) {
        parsed << step.packet;
    }
    QCOMPARE(parsed, packets);
}

// Waits add up onto the next packet, and blank or indented lines are skipped. Worked through: move
// gets 100; 20 + 30 = 50 goes to the click's press step; the click's release step gets 0. The
// trailing "wait 5" has no command after it and makes no step, so there are 3 steps.
void TestStreamInputScript::delaysAddUp()
{
    const StreamInputScript script = StreamInputScript::parse(
        QStringLiteral("wait 100\nmove 0 0\n\n  wait 20\nwait 30\nclick left 0 0\nwait 5\n"));
    QCOMPARE(script.error, QString());
    QCOMPARE(script.steps.size(), 3);
    QCOMPARE(script.steps.at(0).delayMs, 100);
    QCOMPARE(script.steps.at(1).delayMs, 50);
    QCOMPARE(script.steps.at(2).delayMs, 0);
}

void TestStreamInputScript::badLinesAreReported_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("unknown_command") << QStringLiteral("move 0 0\njump 1 2") << QStringLiteral("line 2:");
    QTest::newRow("negative_wait") << QStringLiteral("wait -1") << QStringLiteral("line 1: wait");
    // 600001 ms is refused, so the wait limit lies below it.
    QTest::newRow("wait_too_long") << QStringLiteral("wait 600001") << QStringLiteral("line 1: wait");
    QTest::newRow("unknown_button") << QStringLiteral("press up 0 0") << QStringLiteral("line 1: press");
    // 256 doesn't fit in a byte-sized button number.
    QTest::newRow("button_beyond_byte") << QStringLiteral("click 256 0 0") << QStringLiteral("line 1: click");
    QTest::newRow("key_code_beyond_16_bits")
        << QStringLiteral("key down 70000") << QStringLiteral("line 1: key");
    // Only the line prefix is checked here, since the rest of the message for a short argument
    // list isn't pinned.
    QTest::newRow("missing_coordinate") << QStringLiteral("move 0.5") << QStringLiteral("line 1:");
    QTest::newRow("not_a_number") << QStringLiteral("rmove a 1") << QStringLiteral("line 1: rmove");
}

void TestStreamInputScript::badLinesAreReported()
{
    QFETCH(QString, text);
    QFETCH(QString, errorStart);
    const StreamInputScript script = StreamInputScript::parse(text);
    QVERIFY2(script.error.startsWith(errorStart), qPrintable(script.error));
    // Any error leaves the step list empty.
    QVERIFY(script.steps.isEmpty());
}

void TestStreamInputScript::loadsFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("events.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("move 0.5 0.5\ndisconnect\n");
    file.close();

    // A move and a disconnect, one packet each, make two steps.
    QCOMPARE(StreamInputScript::load(path).steps.size(), 2);
    // A missing file gives a non-empty error instead of an empty script.
    QVERIFY(!StreamInputScript::load(folder.filePath(QStringLiteral("missing.txt"))).error.isEmpty());
}

QTEST_APPLESS_MAIN(TestStreamInputScript)
#include "tst_streaminputscript.moc"
