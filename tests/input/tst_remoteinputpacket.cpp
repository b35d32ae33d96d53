/*
 * Checks the decoders that turn raw remote-input packets into mouse and keyboard event structs,
 * with one data-driven test per decoder. Each row is a packet built from hex, paired with the
 * field values it must decode to. The rows cover full packets, packets cut short, a bare tag and
 * an empty packet; wherever the bytes run out, the remaining fields must come out as zero. No
 * application object is created, since decoding needs none.
 */
#include "input/RemoteInputPacket.h"

#include <QtTest>

class TestRemoteInputPacket : public QObject
{
    Q_OBJECT

private slots:
    void decodesMouseEvent_data();
    void decodesMouseEvent();
    void decodesKeyboardEvent_data();
    void decodesKeyboardEvent();
};

// In the full rows, a mouse packet is a ten-byte tag, a four-byte pointer id, two four-byte
// floats, a one-byte event type and a one-byte button. Multi-byte fields are read low byte first,
// as the first row's "07000000" giving 7 shows.
void TestRemoteInputPacket::decodesMouseEvent_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("pointerId");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("eventType");
    QTest::addColumn<int>("button");

    // "MOUS_EVENT" / "RPOS_EVENT" tags followed by the payload bytes.
    QTest::newRow("press_middle") << QByteArray::fromHex("4d4f55535f4556454e54"
                                                         "07000000"
                                                         "0000003f"
                                                         "0000803e"
                                                         "02"
                                                         "01")
                                  << 7 << 0.5f << 0.25f << 2 << 1;
    // Same layout under the other tag, decoded into the same fields. Since "ffffffff" must give
    // -1, the pointer id is read as signed, and both floats may be negative.
    QTest::newRow("relative_negative_values") << QByteArray::fromHex("52504f535f4556454e54"
                                                                     "ffffffff"
                                                                     "00002041"
                                                                     "0000a0c0"
                                                                     "00"
                                                                     "00")
                                              << -1 << 10.0f << -5.0f << 0 << 0;
    // The button byte ff must decode as 255, not -1, so the button is read unsigned, unlike the
    // pointer id.
    QTest::newRow("button_read_unsigned") << QByteArray::fromHex("4d4f55535f4556454e54"
                                                                 "00000000"
                                                                 "00000000"
                                                                 "00000000"
                                                                 "01"
                                                                 "ff")
                                          << 0 << 0.0f << 0.0f << 1 << 255;
    // Only two pointer-id bytes follow the tag: 2a 01, read low byte first, give 0x012a, which is
    // 298. The floats, event type and button after them are zero.
    QTest::newRow("pointer_id_cut_after_two_bytes") << QByteArray::fromHex("4d4f55535f4556454e54"
                                                                           "2a01")
                                                    << 298 << 0.0f << 0.0f << 0 << 0;
    // The packet stops one byte short of the button, so the button falls back to zero while every
    // earlier field keeps its value.
    QTest::newRow("missing_button") << QByteArray::fromHex("4d4f55535f4556454e54"
                                                           "01000000"
                                                           "0000803f"
                                                           "0000803f"
                                                           "03")
                                    << 1 << 1.0f << 1.0f << 3 << 0;
    // Nothing past the tag in the first row, and not even a tag in the second: both must decode to
    // all zeros rather than fail.
    QTest::newRow("tag_only") << QByteArray::fromHex("4d4f55535f4556454e54") << 0 << 0.0f << 0.0f << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0.0f << 0.0f << 0 << 0;
}

void TestRemoteInputPacket::decodesMouseEvent()
{
    QFETCH(QByteArray, packet);
    // The decoded fields are cast to int so that they compare against the int columns.
    const MouseEventPacket decoded = decodeMouseEventPacket(packet);
    QTEST(int(decoded.pointerId), "pointerId");
    QTEST(decoded.x, "x");
    QTEST(decoded.y, "y");
    QTEST(int(decoded.eventType), "eventType");
    QTEST(int(decoded.button), "button");
}

// A keyboard packet is the tag, a one-byte action, a two-byte key code and a two-byte character,
// fifteen bytes in all, with both codes read low byte first.
void TestRemoteInputPacket::decodesKeyboardEvent_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("character");

    // "KEYB_EVENT" followed by action, key code and character.
    QTest::newRow("letter_down") << QByteArray::fromHex("4b4559425f4556454e54"
                                                        "00"
                                                        "4100"
                                                        "4100")
                                 << 0 << 65 << 65;
    // Key code zero with only a character, e9, and action 1; the character must be reported
    // unchanged.
    QTest::newRow("character_only_up") << QByteArray::fromHex("4b4559425f4556454e54"
                                                              "01"
                                                              "0000"
                                                              "e900")
                                       << 1 << 0 << 0xe9;
    // The character field holds two bytes, so ac 20 gives 0x20ac, beyond the one-byte range.
    QTest::newRow("character_above_latin1") << QByteArray::fromHex("4b4559425f4556454e54"
                                                                   "00"
                                                                   "0000"
                                                                   "ac20")
                                            << 0 << 0 << 0x20ac;
    // Only the character's low byte is present, and it still decodes to 0xe9: a partly present
    // field keeps the bytes it has.
    QTest::newRow("fourteen_bytes") << QByteArray::fromHex("4b4559425f4556454e54"
                                                           "00"
                                                           "0000"
                                                           "e9")
                                    << 0 << 0 << 0xe9;
    // A single key-code byte, 25, gives 37; the missing high byte and the absent character stay
    // zero.
    QTest::newRow("key_code_cut_after_one_byte") << QByteArray::fromHex("4b4559425f4556454e54"
                                                                        "01"
                                                                        "25")
                                                 << 1 << 37 << 0;
    // A tag alone gives zero action, key code and character.
    QTest::newRow("tag_only") << QByteArray::fromHex("4b4559425f4556454e54") << 0 << 0 << 0;
}

void TestRemoteInputPacket::decodesKeyboardEvent()
{
    QFETCH(QByteArray, packet);
    const KeyboardEventPacket decoded = decodeKeyboardEventPacket(packet);
    QTEST(int(decoded.action), "action");
    QTEST(int(decoded.keyCode), "keyCode");
    QTEST(int(decoded.character), "character");
}

// Runs without a QApplication, because the decoders touch no GUI.
QTEST_APPLESS_MAIN(TestRemoteInputPacket)
#include "tst_remoteinputpacket.moc"
