#include "emulator/StreamWindowInput.h"

#include <QtTest>

using StreamWindowInput::PointerAction;

namespace {

const QByteArray MouseHeader = QByteArray::fromHex("4d4f55535f4556454e54"   // "MOUS_EVENT"
                                                   "01000000");             // pointer id 1
const QByteArray KeyboardTag = QByteArray::fromHex("4b4559425f4556454e54"); // "KEYB_EVENT"

} // namespace

Q_DECLARE_METATYPE(PointerAction)

class TestStreamWindowInput : public QObject
{
    Q_OBJECT

private slots:
    void pointerOnPicture_data();
    void pointerOnPicture();
    void wheel_data();
    void wheel();
    void keys_data();
    void keys();
};

void TestStreamWindowInput::pointerOnPicture_data()
{
    QTest::addColumn<PointerAction>("action");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QList<QByteArray>>("packets");

    // The picture is shown at (100, 50), 800 x 400.
    QTest::newRow("press_left_at_centre")
        << PointerAction::Press << 0 << QPointF(500, 250)
        << QList<QByteArray>{MouseHeader + QByteArray::fromHex("0000003f0000003f0200")};
    QTest::newRow("release_right_at_corner")
        << PointerAction::Release << 2 << QPointF(100, 50)
        << QList<QByteArray>{MouseHeader + QByteArray::fromHex("00000000000000000102")};
    QTest::newRow("press_middle") << PointerAction::Press << 1 << QPointF(300, 150)
                                  << QList<QByteArray>{MouseHeader +
                                                       QByteArray::fromHex("0000803e0000803e0201")};
    QTest::newRow("drag") << PointerAction::Drag << 0 << QPointF(700, 350)
                          << QList<QByteArray>{MouseHeader + QByteArray::fromHex("0000403f0000403f0000")};
    QTest::newRow("outside_picture") << PointerAction::Press << 0 << QPointF(50, 250) << QList<QByteArray>{};
    QTest::newRow("unknown_button") << PointerAction::Press << 3 << QPointF(500, 250) << QList<QByteArray>{};
}

void TestStreamWindowInput::pointerOnPicture()
{
    QFETCH(PointerAction, action);
    QFETCH(int, button);
    QFETCH(QPointF, position);
    QTEST(StreamWindowInput::pointerPackets(action, button, position, QRectF(100, 50, 800, 400)), "packets");
}

void TestStreamWindowInput::wheel_data()
{
    QTest::addColumn<int>("angleDelta");
    QTest::addColumn<QList<QByteArray>>("packets");

    QTest::newRow("one_notch_up") << 120
                                  << QList<QByteArray>{MouseHeader +
                                                       QByteArray::fromHex("00007042000000000300")};
    QTest::newRow("two_notches_down")
        << -240 << QList<QByteArray>{MouseHeader + QByteArray::fromHex("0000f0c2000000000300")};
    QTest::newRow("no_turn") << 0 << QList<QByteArray>{};
}

void TestStreamWindowInput::wheel()
{
    QFETCH(int, angleDelta);
    QTEST(StreamWindowInput::wheelPackets(angleDelta), "packets");
}

void TestStreamWindowInput::keys_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortcut");
    QTest::addColumn<QList<QByteArray>>("packets");

    QTest::newRow("backspace") << true << int(Qt::Key_Backspace) << QStringLiteral("\b") << false
                               << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0008000800")};
    QTest::newRow("left_arrow_up") << false << int(Qt::Key_Left) << QString() << false
                                   << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0125002500")};
    QTest::newRow("control") << true << int(Qt::Key_Control) << QString() << false
                             << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0011001100")};
    QTest::newRow("alt_without_character")
        << true << int(Qt::Key_Alt) << QString() << false
        << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0012000000")};
    QTest::newRow("lower_case_letter") << true << int(Qt::Key_A) << QStringLiteral("a") << false
                                       << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0041004100")};
    QTest::newRow("upper_case_letter_as_character")
        << true << int(Qt::Key_A) << QStringLiteral("A") << false
        << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0000004100")};
    QTest::newRow("letter_of_shortcut") << true << int(Qt::Key_C) << QStringLiteral("\x03") << true
                                        << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0043004300")};
    QTest::newRow("accented_letter") << true << int(Qt::Key_Eacute) << QStringLiteral("é") << false
                                     << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("000000e900")};
    QTest::newRow("digit") << false << int(Qt::Key_1) << QStringLiteral("1") << false
                           << QList<QByteArray>{KeyboardTag + QByteArray::fromHex("0100003100")};
    QTest::newRow("function_key_sends_nothing")
        << true << int(Qt::Key_F1) << QString() << false << QList<QByteArray>{};
}

void TestStreamWindowInput::keys()
{
    QFETCH(bool, down);
    QFETCH(int, qtKey);
    QFETCH(QString, text);
    QFETCH(bool, shortcut);
    QTEST(StreamWindowInput::keyPackets(down, qtKey, text, shortcut), "packets");
}

QTEST_APPLESS_MAIN(TestStreamWindowInput)
#include "tst_streamwindowinput.moc"
