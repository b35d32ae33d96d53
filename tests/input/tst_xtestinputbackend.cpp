/*
 * Drives the XTest input backend on the test's X server through MouseKeyboard, either by playing
 * remote-input script lines or by posting backend events directly, and checks the result as the
 * desktop sees it. The pointer position is read back over a separate Xlib connection opened once
 * for the whole run. Buttons, wheel turns and keys are checked by real Qt windows that record what
 * reaches them. Each test function gets a fresh MouseKeyboard mapped onto a 1920 x 1080 capture
 * rectangle, so normalized script coordinates become those pixels. A last case swaps the display
 * environment variables and asks whether the platform can post events.
 */
#include "input/AccessibilityCheck.h"
#include "input/MouseKeyboard.h"
#include "input/RemoteInputScript.h"
#include "platform/linux/XTestInputBackend.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest>

#include "XPointerPosition.h" // brings in Xlib, whose macros must follow every Qt header

#include <memory>

namespace {

// Records the button presses and releases and the wheel turns it receives.
class RecordingWidget : public QWidget
{
public:
    // One "press N" or "release N" entry per event, in arrival order, where N is the
    // Qt::MouseButton value.
    QStringList buttonEvents;
    // Wheel angle summed per run of turns in one direction, in the order of the runs.
    QList<int> wheelRuns;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        buttonEvents << QStringLiteral("press %1").arg(event->button());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        buttonEvents << QStringLiteral("release %1").arg(event->button());
    }
    void wheelEvent(QWheelEvent* event) override
    {
        const int delta = event->angleDelta().y();
        // A delta with the same sign as the last run joins that run; otherwise a new run starts. A
        // zero delta counts as non-positive, so it joins a negative run. For 120, 120, -120 the
        // runs are 240, -120.
        if (!wheelRuns.isEmpty() && (wheelRuns.last() > 0) == (delta > 0)) {
            wheelRuns.last() += delta;
        } else {
            wheelRuns.append(delta);
        }
    }
};

// Deleter for std::unique_ptr, so that the observer connection is closed with XCloseDisplay when
// the test object goes away.
struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

// The XTest backend on the test's X server, driven through MouseKeyboard: the pointer is read
// back through a connection of the test's own, and real windows receive the events.
class TestXTestInputBackend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pointerLandsWhereAsked_data();
    void pointerLandsWhereAsked();
    void buttonsReachWindow_data();
    void buttonsReachWindow();
    void wheelClicksReachWindow_data();
    void wheelClicksReachWindow();
    void keysReachLineEdit_data();
    void keysReachLineEdit();
    void keysWithoutCodeAreDropped();
    void platformCanPostEvents_data();
    void platformCanPostEvents();

private:
    QPoint pointer() const;
    void movePointer(const QPoint& position);

    // Opened in initTestCase and used only to read the pointer position back.
    std::unique_ptr<Display, DisplayCloser> observer;
    // Rebuilt before each test function and dropped after it, so no state carries over from one to
    // the next.
    std::unique_ptr<MouseKeyboard> input;
};

void TestXTestInputBackend::initTestCase()
{
    // XOpenDisplay(nullptr) connects to the display named by the DISPLAY environment variable; a
    // null result fails the whole run.
    observer.reset(XOpenDisplay(nullptr));
    QVERIFY2(observer, "the test needs an X display");
}

void TestXTestInputBackend::init()
{
    // Uses the steady clock as its time source.
    input = std::make_unique<MouseKeyboard>(std::make_unique<XTestInputBackend>(),
                                            [] { return std::chrono::steady_clock::now(); });
    // Maps script coordinates onto the full screen, so 0.5 0.5 lands on (960, 540).
    input->setCapturedScreenRect(QRect(0, 0, 1920, 1080));
}

void TestXTestInputBackend::cleanup()
{
    // Destroys the MouseKeyboard and its backend; init builds a new one for the next function.
    input.reset();
}

QPoint TestXTestInputBackend::pointer() const
{
    return queryPointerPosition(observer.get());
}

void TestXTestInputBackend::movePointer(const QPoint& position)
{
    // A backend of its own, separate from input, posts a plain move. QTRY_COMPARE then polls until
    // the server reports the new position, so each caller starts from a known pointer.
    XTestInputBackend backend;
    backend.postPointerEvent(PointerEvent{PointerEventType::Moved, PointerButton::Left, position, 1});
    QTRY_COMPARE(pointer(), position);
}

void TestXTestInputBackend::pointerLandsWhereAsked_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QPoint>("expected");

    // The pointer starts at (100, 100) on a 1920 x 1080 screen.
    QTest::newRow("centre") << QStringList{"mouse 0 0 0.5 0.5"} << QPoint(960, 540);
    // As the rows show, a "mouse" line with event type 0 places the pointer at x and y given as
    // fractions of the capture rectangle, while "rpos" moves it by x and y pixels.
    QTest::newRow("origin") << QStringList{"mouse 0 0 0 0"} << QPoint(0, 0);
    // Fractions just under one land on the last pixel: 0.99948 x 1920 is 1919.0016 and 0.99908 x
    // 1080 is 1079.0064, which come out as 1919 and 1079.
    QTest::newRow("last_pixel") << QStringList{"mouse 0 0 0.99948 0.99908"} << QPoint(1919, 1079);
    // 2 x 1920 is 3840 and -1 x 1080 is -1080; these are clamped to 1919 and 0.
    QTest::newRow("beyond_screen_stops_at_edge") << QStringList{"mouse 0 0 2 -1"} << QPoint(1919, 0);
    QTest::newRow("relative") << QStringList{"rpos 0 0 10 -5"} << QPoint(110, 95);
    // Relative moves add up from the start point: (100, 100) plus (10, -5) twice gives (120, 90).
    QTest::newRow("relative_twice") << QStringList{"rpos 0 0 10 -5", "rpos 0 0 10 -5"} << QPoint(120, 90);
    // The nan line must be read without complaint yet leave the pointer at (100, 100). The
    // relative move after it then ends at (101, 101), which also shows that the script carried on.
    QTest::newRow("not_a_number_moves_nothing")
        << QStringList{"mouse 0 0 nan 0.5", "rpos 0 0 1 1"} << QPoint(101, 101);
}

void TestXTestInputBackend::pointerLandsWhereAsked()
{
    QFETCH(QStringList, script);
    QFETCH(QPoint, expected);
    movePointer(QPoint(100, 100));
    // Returns the text of any lines it could not read; an empty result means every line was
    // played.
    const QString unreadable = playRemoteInputScript(*input, script);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QTRY_COMPARE(pointer(), expected);
}

void TestXTestInputBackend::buttonsReachWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("expected");

    // The data value is the button index written into the script line, and the expected entries
    // name the Qt button it must reach. Event type 2 followed by 1 must arrive as a press then a
    // release of that button.
    QTest::newRow("left") << 0
                          << QStringList{QStringLiteral("press %1").arg(Qt::LeftButton),
                                         QStringLiteral("release %1").arg(Qt::LeftButton)};
    QTest::newRow("middle") << 1
                            << QStringList{QStringLiteral("press %1").arg(Qt::MiddleButton),
                                           QStringLiteral("release %1").arg(Qt::MiddleButton)};
    QTest::newRow("right") << 2
                           << QStringList{QStringLiteral("press %1").arg(Qt::RightButton),
                                          QStringLiteral("release %1").arg(Qt::RightButton)};
}

void TestXTestInputBackend::buttonsReachWindow()
{
    QFETCH(int, button);
    QFETCH(QStringList, expected);
    RecordingWidget window;
    // Centred on the 1920 x 1080 screen, spanning (480, 270) to (1440, 810), so (960, 540) falls
    // inside.
    window.setGeometry(480, 270, 960, 540);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The centre of the screen is inside the window.
    const QString unreadable =
        playRemoteInputScript(*input, {QStringLiteral("mouse 2 %1 0.5 0.5").arg(button),
                                       QStringLiteral("mouse 1 %1 0.5 0.5").arg(button)});
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QTRY_COMPARE(window.buttonEvents, expected);
}

void TestXTestInputBackend::wheelClicksReachWindow_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QList<int>>("expectedRuns");

    // Each click of the wheel is 120 units of angle. A last line in the other direction marks
    // the end, so that a count that goes on growing cannot match on its way.
    const int cap = XTestInputBackend::kMaxWheelClicksPerEvent;
    // "mouse" lines with event type 3 turn the wheel. By these rows, every 60 units of amount is
    // one click of 120, rounded toward zero: 150 gives two clicks, 240, and -60 gives one click
    // down, -120.
    QTest::newRow("two_lines_up") << QStringList{"mouse 3 0 150 0", "mouse 3 0 -60 0"}
                                  << QList<int>{240, -120};
    // -180 is three clicks down, -360; the closing 60 is one click up.
    QTest::newRow("three_lines_down")
        << QStringList{"mouse 3 0 -180 0", "mouse 3 0 60 0"} << QList<int>{-360, 120};
    // -59 is less than one click and yields no event, so only the closing line's 120 arrives.
    QTest::newRow("less_than_a_line") << QStringList{"mouse 3 0 -59 0", "mouse 3 0 60 0"} << QList<int>{120};
    // 1e30 would be an enormous click count; it is held to kMaxWheelClicksPerEvent clicks, which
    // is cap x 120 units.
    QTest::newRow("huge_amount_capped")
        << QStringList{"mouse 3 0 1e30 0", "mouse 3 0 -60 0"} << QList<int>{cap * 120, -120};
    // An "rpos" line with event type 3 also turns the wheel, and a huge negative amount is capped
    // the same way, to -cap x 120.
    QTest::newRow("huge_negative_amount_capped")
        << QStringList{"rpos 3 0 -1e30 0", "mouse 3 0 60 0"} << QList<int>{-cap * 120, 120};
}

void TestXTestInputBackend::wheelClicksReachWindow()
{
    QFETCH(QStringList, script);
    QFETCH(QList<int>, expectedRuns);
    RecordingWidget window;
    window.setGeometry(480, 270, 960, 540);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Puts the pointer at the window's centre so that the wheel events go to it.
    movePointer(QPoint(960, 540));

    const QString unreadable = playRemoteInputScript(*input, script);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QTRY_COMPARE(window.wheelRuns, expectedRuns);
}

void TestXTestInputBackend::keysReachLineEdit_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("expected");

    // Each key is a down line (action 0) followed by an up line (action 1), each with a key code
    // and a character. Codes 65 and 66 type "ab" in lower case, since no shift is held.
    const QStringList typeAB{"key 0 65 65", "key 1 65 65", "key 0 66 66", "key 1 66 66"};
    QTest::newRow("letters") << typeAB << QStringLiteral("ab");
    // Code 122 also types a lower-case "z".
    QTest::newRow("lower_case_letter_codes")
        << QStringList{"key 0 122 122", "key 1 122 122"} << QStringLiteral("z");
    // Code 8 after "ab" deletes the b.
    QTest::newRow("backspace") << typeAB + QStringList{"key 0 8 8", "key 1 8 8"} << QStringLiteral("a");
    // After "ab", 37 moves the cursor left between a and b, c is typed there, 39 moves the cursor
    // right past b, and d goes at the end, giving "acbd".
    QTest::newRow("arrows") << typeAB + QStringList{"key 0 37 37", "key 1 37 37", "key 0 67 67",
                                                    "key 1 67 67", "key 0 39 39", "key 1 39 39",
                                                    "key 0 68 68", "key 1 68 68"}
                            << QStringLiteral("acbd");
    // Key code 0 with character 233 types the character itself, é.
    QTest::newRow("e_acute_as_character") << QStringList{"key 0 0 233", "key 1 0 233"} << QStringLiteral("é");
    // Several characters in a row, including a repeated é and the euro sign at 8364, which lies
    // beyond Latin-1, must each be typed.
    QTest::newRow("characters_in_turn")
        << QStringList{"key 0 0 233", "key 1 0 233",  "key 0 0 252",  "key 1 0 252", "key 0 0 233",
                       "key 1 0 233", "key 0 0 8364", "key 1 0 8364", "key 0 0 49",  "key 1 0 49"}
        << QStringLiteral("éüé€1");
    // Code 17 held while 65 is pressed acts as Control: Control+A selects "ab", and the c typed
    // after the release replaces it, leaving "c".
    QTest::newRow("room_control_key_is_control")
        << typeAB + QStringList{"key 0 17 17", "key 0 65 65", "key 1 65 65",
                                "key 1 17 17", "key 0 67 67", "key 1 67 67"}
        << QStringLiteral("c");
    // Code 16 held while 37 is pressed acts as Shift and selects the b to the left of the cursor;
    // c then replaces it, leaving "ac".
    QTest::newRow("room_shift_key_selects_with_arrows")
        << typeAB + QStringList{"key 0 16 16", "key 0 37 37", "key 1 37 37",
                                "key 1 16 16", "key 0 67 67", "key 1 67 67"}
        << QStringLiteral("ac");
}

void TestXTestInputBackend::keysReachLineEdit()
{
    QFETCH(QStringList, script);
    QFETCH(QString, expected);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* lineEdit = new QLineEdit(&window);
    layout->addWidget(lineEdit);
    window.setGeometry(480, 270, 400, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window must be active and the line edit focused for the typed keys to reach it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    lineEdit->setFocus();
    // (680, 320) is the centre of the window placed at (480, 270) with size 400 x 100.
    movePointer(QPoint(680, 320));

    const QString unreadable = playRemoteInputScript(*input, script);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QTRY_COMPARE(lineEdit->text(), expected);
}

void TestXTestInputBackend::keysWithoutCodeAreDropped()
{
    QLineEdit lineEdit;
    lineEdit.setGeometry(480, 270, 400, 40);
    lineEdit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lineEdit));
    lineEdit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&lineEdit));
    movePointer(QPoint(680, 290));

    // A key code the display does not have would be a protocol error that ends the program.
    XTestInputBackend backend;
    // A layout key with code 0xFFFF and a lone high surrogate 0xd800 are posted first. Neither may
    // type anything, and the program must survive both, so the line edit ends up holding only the
    // x typed after them.
    KeyEvent unknown;
    unknown.kind = KeyKind::LayoutKey;
    unknown.keyCode = 0xFFFF;
    backend.postKeyEvent(unknown);
    KeyEvent halfSurrogate;
    halfSurrogate.character = 0xd800;
    backend.postKeyEvent(halfSurrogate);
    KeyEvent character;
    character.character = u'x';
    backend.postKeyEvent(character);
    // The same event is posted again, this time as the release, so that x is not left held down.
    character.direction = KeyDirection::Up;
    backend.postKeyEvent(character);
    QTRY_COMPARE(lineEdit.text(), QStringLiteral("x"));
}

void TestXTestInputBackend::platformCanPostEvents_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<bool>("expected");

    // The test's own DISPLAY, which has XTest.
    const QByteArray testDisplay = qgetenv("DISPLAY");
    QTest::newRow("x_display_with_xtest") << testDisplay << QByteArray() << true;
    // Even with a working X display, a set WAYLAND_DISPLAY must make the answer false.
    QTest::newRow("wayland_session") << testDisplay << QByteArray("wayland-0") << false;
    // A DISPLAY of ":9999" must also give false.
    QTest::newRow("no_display") << QByteArray(":9999") << QByteArray() << false;
}

void TestXTestInputBackend::platformCanPostEvents()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    const QByteArray testDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", display);
    if (waylandDisplay.isEmpty()) {
        qunsetenv("WAYLAND_DISPLAY");
    } else {
        qputenv("WAYLAND_DISPLAY", waylandDisplay);
    }
    const bool answer = AccessibilityCheck::checkAccessibility(false);
    // Both variables are restored before QTEST, because QTEST returns from the function on a
    // mismatch and would otherwise leave the swapped values in place for later tests.
    // WAYLAND_DISPLAY ends up unset rather than set back to any earlier value.
    qputenv("DISPLAY", testDisplay);
    qunsetenv("WAYLAND_DISPLAY");
    QTEST(answer, "expected");
}

QTEST_MAIN(TestXTestInputBackend)
#include "tst_xtestinputbackend.moc"
