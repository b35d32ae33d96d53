/*
 * Checks three pieces of the room emulator's client session, each called directly without sockets.
 * The option parser removes its own --client- switches from the command line, leaves the rest in
 * place, and sums up what it read; describe turns a raw message body into a one-line log entry;
 * capturePng encodes a picture as PNG, or a fallback picture when the picture is null. Each check
 * is table-driven, with the expectations in its _data function.
 */
#include "emulator/ClientSession.h"
#include "emulator/ClientSessionOptions.h"

#include <QImage>
#include <QtTest>

// The room emulator's meeting side without sockets: its options, the log line of a body (texts
// from the client made printable) and the screenshot it answers with.
class TestClientSession : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void describe_data();
    void describe();
    void capturePng_data();
    void capturePng();
};

void TestClientSession::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // a part of the message; empty: none
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("rest");

    // With no switches, every default shows in the summary, including the full list of extensions.
    QTest::newRow("defaults")
        << QStringList{} << ""
        << "version 1, shots 1, full 1, ask 0, ip 127.0.0.1, id 1, capture 0, answer 0, "
           "silent 0, notjson 0, oversize 0, ext pdf,png,jpg,docx,pptx,xlsx,txt,url"
        << QStringList{};
    QTest::newRow("every switch, room options kept")
        << QStringList{"--code",
                       "K7Q2M",
                       "--client-settings-version",
                       "none",
                       "--client-no-screenshot",
                       "--client-no-fullscreen",
                       "--client-ask-remote-control",
                       "--client-stream-ip",
                       " 127.0.0.1",
                       "--client-stream-id",
                       "4294967295",
                       "--client-capture",
                       "error",
                       "--client-fullscreen",
                       "silent",
                       "--client-silent",
                       "--client-stream-not-json",
                       "--client-oversize",
                       "--client-extensions",
                       "pdf,,PNG",
                       "--name",
                       "Salle A"}
        << ""
        << "version , shots 0, full 0, ask 1, ip  127.0.0.1, id 4294967295, capture 2, answer 2, silent 1, "
           "notjson 1, oversize 1, ext pdf,PNG"
        << QStringList{"--code", "K7Q2M", "--name", "Salle A"};
    // Each of these rows only needs part of the message, such as the switch's name; the summary is
    // not checked.
    QTest::newRow("unknown capture answer") << QStringList{"--client-capture", "maybe"} << "--client-capture"
                                            << "" << QStringList{};
    QTest::newRow("unknown full-screen answer")
        << QStringList{"--client-fullscreen", "yes"} << "--client-fullscreen"
        << "" << QStringList{};
    // A minus sign is rejected, so "-1" fails instead of wrapping around.
    QTest::newRow("id not a number") << QStringList{"--client-stream-id", "-1"} << "--client-stream-id"
                                     << "" << QStringList{};
    QTest::newRow("value missing") << QStringList{"--client-stream-ip"} << "needs a value"
                                   << "" << QStringList{};
}

void TestClientSession::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // The list is given as a whole command line with the program name first, and the comparison
    // afterwards expects that name to be kept.
    arguments.prepend("plivora-room-emulator");
    const ClientSessionOptions options = ClientSessionOptions::extract(arguments);
    if (!error.isEmpty()) {
        QVERIFY2(options.error.contains(error), qPrintable(options.error));
        return;
    }
    QCOMPARE(options.error, QString());
    const QString summary = QStringLiteral("version %1, shots %2, full %3, ask %4, ip %5, id %6, capture %7, "
                                           "answer %8, silent %9, notjson %10, oversize %11, ext %12")
                                .arg(options.settingsVersion)
                                .arg(options.allowScreenshot)
                                .arg(options.allowFullscreen)
                                .arg(options.askRemoteControl)
                                .arg(options.streamIp)
                                .arg(options.streamId)
                                .arg(int(options.captureAnswer))
                                .arg(int(options.fullscreenAnswer))
                                .arg(options.silent)
                                .arg(options.streamNotJson)
                                .arg(options.oversizeLength)
                                .arg(options.extensions.join(','));
    // QTEST compares against the row's summary column; rest is fetched only on the path without an
    // error.
    QTEST(summary, "summary");
    QFETCH(QStringList, rest);
    QCOMPARE(arguments, QStringList{"plivora-room-emulator"} + rest);
}

void TestClientSession::describe_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("line");

    // The expected lines read the first four bytes as the type number, lowest byte first: 01000000
    // gives 1 and 63000000 gives 99.
    QTest::newRow("no payload") << QByteArray::fromHex("01000000") << "1 ServerHello";
    // A JSON payload is logged compact, with its line breaks and indentation removed.
    QTest::newRow("JSON, compact") << QByteArray::fromHex("02000000") + "{\n    \"userName\": \"Ann\"\n}\n"
                                   << "2 ClientIdentity {\"userName\":\"Ann\"}";
    QTest::newRow("transfer id") << QByteArray::fromHex("070000002a000000")
                                 << "7 FileRequestAccepted transfer 42";
    // Seven bytes in all: the four-byte type plus three bytes of payload, which are counted and
    // not shown.
    QTest::newRow("picture size only")
        << QByteArray::fromHex("0b00000089504e") << "11 CaptureData 3 bytes of picture";
    // The escape character and the line break each become '?'.
    QTest::newRow("terminal escape and line break made printable")
        << QByteArray::fromHex("0e000000") + "\x1b[31mred\nnext"
        << "14 NoteMessage ?[31mred?next";
    // 200 characters are cut to 160, followed by "...".
    QTest::newRow("long text cut") << QByteArray::fromHex("0f000000") + QByteArray(200, 'u')
                                   << "15 WebLinkMessage " + QString(160, 'u') + "...";
    QTest::newRow("unknown type") << QByteArray::fromHex("63000000") << "99 unknown";
    // With fewer than four bytes no type can be read, and only the length is logged.
    QTest::newRow("no whole type") << QByteArray::fromHex("0100") << "2 bytes, no type";
}

void TestClientSession::describe()
{
    QFETCH(QByteArray, body);
    QTEST(ClientSession::describe(body), "line");
}

void TestClientSession::capturePng_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("size");

    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QTest::newRow("the display's picture") << picture << QSize(8, 6);
    // A null picture gives a 640 x 360 fallback picture instead of an empty PNG.
    QTest::newRow("test pattern when the display shows nothing") << QImage() << QSize(640, 360);
}

void TestClientSession::capturePng()
{
    QFETCH(QImage, picture);
    const QByteArray png = ClientSession::capturePng(picture);
    // Every result must begin with the standard eight-byte PNG signature.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage decoded = QImage::fromData(png, "PNG");
    QTEST(decoded.size(), "size");
    // A real picture must keep its size and its pixels; one pixel is compared.
    if (!picture.isNull())
        QCOMPARE(decoded.pixel(3, 3), picture.pixel(3, 3));
}

QTEST_GUILESS_MAIN(TestClientSession)
#include "tst_clientsession.moc"
