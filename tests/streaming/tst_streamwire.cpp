/*
 * Checks, against fixed expected bytes, the StreamWire helpers that build and read the stream
 * protocol's packets: builders wrapped by framed(), tag and kind lookup, the pending-frame count,
 * and cursor positions relative to a screen. Each slot pairs with a _data slot whose rows list an
 * input and the result it must give, so a protocol change shows up as a single failing row. The
 * functions take plain values and keep no state, so rows may run in any order.
 */
#include "streaming/StreamWire.h"

#include <QtTest>

#include <cmath>

using namespace StreamWire;

// Registers PacketKind so QTest data columns can hold it; kindOfPacket_data adds a column of that
// type.
Q_DECLARE_METATYPE(StreamWire::PacketKind)

class TestStreamWire : public QObject
{
    Q_OBJECT
private slots:
    void packetBytes_data();
    void packetBytes();
    void tagOfPacket_data();
    void tagOfPacket();
    void kindOfPacket_data();
    void kindOfPacket();
    void pendingFrameCount_data();
    void pendingFrameCount();
    void relativeCursorPosition_data();
    void relativeCursorPosition();
};

void TestStreamWire::packetBytes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");

    // The first four bytes of each framed packet are its payload length, low byte first, followed
    // by the payload itself.
    QTest::newRow("opening message for id 42")
        << framed(openingMessage(42))
        << QByteArray::fromHex("30000000"
                               "7b2022636f6e6e656374696f6e5f7479706522203a20"
                               "2253545245414d5f564944454f222c20"
                               "22494422203a20"
                               "34327d");
    // The largest 32-bit id is written out in full decimal, so the length prefix grows with the
    // digit count.
    QTest::newRow("opening message for the largest id")
        << framed(openingMessage(4294967295u))
        << QByteArray::fromHex("38000000") +
               QByteArray("{ \"connection_type\" : \"STREAM_VIDEO\", \"ID\" : ") + QByteArray("4294967295}");
    QTest::newRow("stream type video") << framed(streamTypePacket("VIDEO"))
                                       << QByteArray::fromHex("0f000000"
                                                              "53545245414d54595045"
                                                              "564944454f");
    QTest::newRow("stream type controls") << framed(streamTypePacket("CONTROLS"))
                                          << QByteArray::fromHex("12000000"
                                                                 "53545245414d54595045"
                                                                 "434f4e54524f4c53");
    // Tags fill a fixed ten-byte field, padded on the right with blanks when the word is shorter.
    QTest::newRow("pause") << framed(pausePacket())
                           << QByteArray::fromHex("0a000000"
                                                  "5041555345"
                                                  "2020202020");
    QTest::newRow("disconnect") << framed(disconnectPacket())
                                << QByteArray::fromHex("0a000000"
                                                       "444953434f4e4e454354");
    QTest::newRow("id 42") << framed(idPacket(42))
                           << QByteArray::fromHex("0e000000"
                                                  "4944"
                                                  "2020202020202020"
                                                  "2a000000");
    // Only known codec values add a one-byte payload; the row for 7 shows an unknown one is sent
    // as the bare tag, one byte shorter.
    QTest::newRow("codec h264") << framed(codecPacket(1))
                                << QByteArray::fromHex("0b000000"
                                                       "434f444543"
                                                       "2020202020"
                                                       "01");
    QTest::newRow("codec 0") << framed(codecPacket(0))
                             << QByteArray::fromHex("0b000000"
                                                    "434f444543"
                                                    "2020202020"
                                                    "00");
    QTest::newRow("unknown codec has no payload") << framed(codecPacket(7))
                                                  << QByteArray::fromHex("0a000000"
                                                                         "434f444543"
                                                                         "2020202020");
    QTest::newRow("trackpad") << framed(trackpadPacket())
                              << QByteArray::fromHex("0b000000"
                                                     "545241434b504144"
                                                     "2020"
                                                     "01");
    // The payload after the tag is two 4-byte floats and then an 8-byte time value, each stored
    // low byte first.
    QTest::newRow("mouse position") << framed(mousePositionPacket(0.5f, 1.0f, 1700000000123))
                                    << QByteArray::fromHex("1a000000"
                                                           "4d4f555345504f53"
                                                           "2020"
                                                           "0000003f"
                                                           "0000803f"
                                                           "7b68e5cf8b010000");
    QTest::newRow("frame") << framed(framePacket(QByteArray::fromHex("00000001")))
                           << QByteArray::fromHex("0e000000"
                                                  "4652414d45"
                                                  "2020202020"
                                                  "00000001");
    // A keep-alive is only the length prefix with a length of zero, so it is compared as it is,
    // without framed().
    QTest::newRow("keep-alive") << keepAliveFrame() << QByteArray::fromHex("00000000");
}

void TestStreamWire::packetBytes()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Comparing hex strings makes a mismatch show up as readable hex digits.
    QCOMPARE(frame.toHex(), expected.toHex());
}

void TestStreamWire::tagOfPacket_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("tag");

    // packetTag reads at most the ten tag bytes, trims blanks on both sides and keeps the letter
    // case; shorter input is returned whole.
    QTest::newRow("padded tag") << QByteArray("PAUSE     ") << "PAUSE";
    QTest::newRow("full-width tag with payload")
        << QByteArray::fromHex("50454e44494e4746524105000000") << "PENDINGFRA";
    QTest::newRow("leading blanks removed") << QByteArray("  PAUSE   ") << "PAUSE";
    QTest::newRow("shorter than a tag") << QByteArray("DISC") << "DISC";
    QTest::newRow("case kept") << QByteArray("pause     ") << "pause";
}

void TestStreamWire::tagOfPacket()
{
    QFETCH(QByteArray, packet);
    QFETCH(QString, tag);
    QCOMPARE(packetTag(packet), tag);
}

void TestStreamWire::kindOfPacket_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<PacketKind>("kind");
    QTest::addColumn<bool>("remoteInput");

    // A kind is recognised only by an exact, upper-case, full ten-byte tag; bytes after the tag do
    // not matter.
    QTest::newRow("mouse") << QByteArray("MOUS_EVENT\x01\x02") << PacketKind::MouseEvent << true;
    QTest::newRow("touch") << QByteArray("TACT_EVENT\x01") << PacketKind::TouchEvent << true;
    QTest::newRow("keyboard") << QByteArray("KEYB_EVENT\x01") << PacketKind::KeyboardEvent << true;
    QTest::newRow("relative position")
        << QByteArray("RPOS_EVENT\x01") << PacketKind::RelativePosition << true;
    QTest::newRow("disconnect") << QByteArray("DISCONNECT") << PacketKind::Disconnect << false;
    QTest::newRow("pending frames") << QByteArray::fromHex("50454e44494e4746524105000000")
                                    << PacketKind::PendingFrames << false;
    QTest::newRow("return data") << QByteArray("RETURNDATA") << PacketKind::ReturnData << false;
    // A tag this client sends, such as the padded one, is not a kind it receives and maps to
    // Other.
    QTest::newRow("padded tag of ours") << QByteArray("PAUSE     ") << PacketKind::Other << false;
    QTest::newRow("lower case") << QByteArray("mous_event\x01") << PacketKind::Other << false;
    QTest::newRow("cut tag") << QByteArray("MOUS_EVEN") << PacketKind::Other << false;
    // Empty input is Other rather than an error.
    QTest::newRow("empty") << QByteArray() << PacketKind::Other << false;
}

void TestStreamWire::kindOfPacket()
{
    QFETCH(QByteArray, packet);
    QFETCH(PacketKind, kind);
    QFETCH(bool, remoteInput);
    QCOMPARE(packetKind(packet), kind);
    // isRemoteInput is true only for the four input-event kinds in the rows above.
    QCOMPARE(isRemoteInput(packetKind(packet)), remoteInput);
}

void TestStreamWire::pendingFrameCount_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("count");

    // The count is a signed 32-bit value in the four bytes after the ten-byte tag; the minus-three
    // row shows it is not read as unsigned.
    QTest::newRow("five") << QByteArray::fromHex("50454e44494e4746524105000000") << true << 5;
    QTest::newRow("minus three") << QByteArray::fromHex("50454e44494e47465241fdffffff") << true << -3;
    QTest::newRow("extra bytes ignored")
        << QByteArray::fromHex("50454e44494e474652411c000000ff") << true << 28;
    // At least fourteen bytes are needed; with fewer the result is empty instead of a partial
    // count.
    QTest::newRow("13 bytes") << QByteArray::fromHex("50454e44494e474652411c0000") << false << 0;
    QTest::newRow("tag only") << QByteArray::fromHex("50454e44494e47465241") << false << 0;
}

void TestStreamWire::pendingFrameCount()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, present);
    QFETCH(int, count);
    // Qualified with the namespace because inside this slot the bare name would find the slot
    // itself.
    const std::optional<qint32> parsed = StreamWire::pendingFrameCount(packet);
    QCOMPARE(parsed.has_value(), present);
    if (present)
        QCOMPARE(*parsed, count);
}

void TestStreamWire::relativeCursorPosition_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("present");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    // The screen starts at x 1440, so the screen's origin is subtracted before dividing by its
    // size.
    const QRect second(1440, 0, 1920, 1080);
    QTest::newRow("top left of a screen at 1440") << QPoint(1440, 0) << second << true << 0.0f << 0.0f;
    // The last pixel gives (3359 - 1440) / 1920 = 1919/1920, just below 1, because size rather
    // than size minus one is the divisor.
    QTest::newRow("last pixel of a screen at 1440")
        << QPoint(3359, 1079) << second << true << 1919.0f / 1920.0f << 1079.0f / 1080.0f;
    // (480 - 1440) / 1920 = -0.5 and 540 / 1080 = 0.5: points off the screen keep values outside 0
    // to 1.
    QTest::newRow("left of the screen, not clamped") << QPoint(480, 540) << second << true << -0.5f << 0.5f;
    // A zero width or height would divide by zero, so no position is returned.
    QTest::newRow("screen without width") << QPoint(10, 10) << QRect() << false << 0.0f << 0.0f;
    QTest::newRow("screen without height") << QPoint(10, 10) << QRect(0, 0, 100, 0) << false << 0.0f << 0.0f;
}

void TestStreamWire::relativeCursorPosition()
{
    QFETCH(QPoint, cursor);
    QFETCH(QRect, screen);
    QFETCH(bool, present);
    QFETCH(float, x);
    QFETCH(float, y);
    // Qualified for the same reason as pendingFrameCount: the slot shares the function's name.
    const auto position = StreamWire::relativeCursorPosition(cursor, screen);
    QCOMPARE(position.has_value(), present);
    if (present) {
        // QCOMPARE on floats uses a fuzzy comparison, so rounding in the expected quotients does
        // not fail the row.
        QCOMPARE(position->x, x);
        QCOMPARE(position->y, y);
    }
}

// No application object is created, since none of these functions needs an event loop or widgets.
QTEST_APPLESS_MAIN(TestStreamWire)
#include "tst_streamwire.moc"
