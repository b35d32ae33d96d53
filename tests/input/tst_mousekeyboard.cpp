#include "input/MouseKeyboard.h"

#include "input/RecordingInputBackend.h"
#include "input/RemoteInputScript.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

// Plays scripts of remote-input packets into a MouseKeyboard that posts to a recording
// backend, with a test clock.
class TestMouseKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void mouseEvents_data();
    void mouseEvents();
    void keyboardEvents_data();
    void keyboardEvents();
    void capturedScreenName_data();
    void capturedScreenName();
    void touchEventsPostNothing();

private:
    void run(const QStringList& script);

    std::shared_ptr<RecordingInputBackend::Log> log;
    std::chrono::steady_clock::time_point now;
    std::unique_ptr<MouseKeyboard> input;
};

void TestMouseKeyboard::init()
{
    log = std::make_shared<RecordingInputBackend::Log>();
    // A layout where several keys type "a": the lowest code must win.
    log->layout = {{10, QStringLiteral("1")}, {24, QStringLiteral("q")}, {38, QStringLiteral("a")},
                   {40, QStringLiteral("d")}, {54, QStringLiteral("c")}, {60, QString()},
                   {94, QStringLiteral("a")}};
    now = std::chrono::steady_clock::time_point(100h);
    input =
        std::make_unique<MouseKeyboard>(std::make_unique<RecordingInputBackend>(log), [this] { return now; });
    // Far from the construction time, so that the first press of a script is a first click.
    now += 10s;
    input->setCapturedScreenRect(QRect(1440, 0, 1920, 1080));
    log->pointer = QPointF(100, 100);
}

void TestMouseKeyboard::run(const QStringList& script)
{
    const QString unreadable =
        playRemoteInputScript(*input, script, [this](std::chrono::milliseconds step) { now += step; });
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
}

void TestMouseKeyboard::mouseEvents_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("move_to_centre_of_screen_at_1440")
        << QStringList{"mouse 0 0 0.5 0.5"} << QStringList{"moved left 2400,540"};
    QTest::newRow("move_to_corners") << QStringList{"mouse 0 0 0 0", "mouse 0 0 1 1"}
                                     << QStringList{"moved left 1440,0", "moved left 3360,1080"};
    QTest::newRow("relative_move_from_pointer")
        << QStringList{"rpos 0 0 10 -5"} << QStringList{"moved left 110,95"};
    QTest::newRow("relative_moves_read_pointer_each_time")
        << QStringList{"rpos 0 0 10 -5", "rpos 0 0 10 -5"}
        << QStringList{"moved left 110,95", "moved left 120,90"};
    QTest::newRow("click_left") << QStringList{"mouse 2 0 0.5 0.5", "mouse 1 0 0.5 0.5"}
                                << QStringList{"left-down left 2400,540", "left-up left 2400,540"};
    QTest::newRow("click_middle") << QStringList{"mouse 2 1 0 0", "mouse 1 1 0 0"}
                                  << QStringList{"other-down center 1440,0", "other-up center 1440,0"};
    QTest::newRow("click_right") << QStringList{"mouse 2 2 0 0", "mouse 1 2 0 0"}
                                 << QStringList{"right-down right 1440,0", "right-up right 1440,0"};
    QTest::newRow("double_click_then_third_quick_press_is_single")
        << QStringList{"mouse 2 0 0 0", "wait 50",       "mouse 1 0 0 0", "wait 50",      "mouse 2 0 0 0",
                       "wait 50",       "mouse 1 0 0 0", "wait 50",       "mouse 2 0 0 0"}
        << QStringList{"left-down left 1440,0", "left-up left 1440,0", "left-down left 1440,0 click 2",
                       "left-up left 1440,0 click 2", "left-down left 1440,0"};
    QTest::newRow("presses_199_ms_apart_double")
        << QStringList{"mouse 2 0 0 0", "mouse 1 0 0 0", "wait 199", "mouse 2 0 0 0"}
        << QStringList{"left-down left 1440,0", "left-up left 1440,0", "left-down left 1440,0 click 2"};
    QTest::newRow("presses_200_ms_apart_single")
        << QStringList{"mouse 2 0 0 0", "mouse 1 0 0 0", "wait 200", "mouse 2 0 0 0", "mouse 1 0 0 0"}
        << QStringList{"left-down left 1440,0", "left-up left 1440,0", "left-down left 1440,0",
                       "left-up left 1440,0"};
    QTest::newRow("left_then_right_drag")
        << QStringList{"mouse 2 0 0 0",     "mouse 0 0 0.5 0",   "wait 500",          "mouse 2 2 0.5 0",
                       "mouse 0 0 0.5 0.5", "mouse 1 0 0.5 0.5", "mouse 1 2 0.5 0.5", "mouse 0 0 0 0"}
        << QStringList{"left-down left 1440,0",        "left-dragged left 2400,0",
                       "right-down right 2400,0",      "left-dragged left 2400,540",
                       "right-dragged right 2400,540", "left-up left 2400,540",
                       "right-up right 2400,540",      "moved left 1440,0"};
    QTest::newRow("middle_drag") << QStringList{"mouse 2 1 0 0", "mouse 0 0 0.5 0"}
                                 << QStringList{"other-down center 1440,0", "other-dragged center 2400,0"};
    QTest::newRow("relative_drag") << QStringList{"rpos 2 0 0 0", "rpos 0 0 5 5"}
                                   << QStringList{"left-down left 100,100", "left-dragged left 105,105"};
    QTest::newRow("wheel_150_is_2_lines") << QStringList{"mouse 3 0 150 0"} << QStringList{"scroll 2"};
    QTest::newRow("wheel_minus_30_is_0_lines") << QStringList{"mouse 3 0 -30 0"} << QStringList{"scroll 0"};
    QTest::newRow("wheel_minus_120_is_minus_2_lines")
        << QStringList{"mouse 3 0 -120 0"} << QStringList{"scroll -2"};
    QTest::newRow("wheel_amount_not_mapped_in_relative_mode")
        << QStringList{"rpos 3 0 600 0"} << QStringList{"scroll 10"};
    QTest::newRow("wheel_not_a_number_is_0_lines")
        << QStringList{"mouse 3 0 nan 0"} << QStringList{"scroll 0"};
    QTest::newRow("wheel_beyond_int_saturates")
        << QStringList{"mouse 3 0 1e30 0"} << QStringList{"scroll 2147483647"};
    QTest::newRow("button_7_acts_as_untracked_left")
        << QStringList{"mouse 2 7 0 0", "mouse 0 0 0.5 0", "mouse 1 7 0.5 0"}
        << QStringList{"left-down left 1440,0", "moved left 2400,0", "left-up left 2400,0"};
    QTest::newRow("type_4_ignored") << QStringList{"mouse 4 0 0.5 0.5", "mouse 0 0 0 0"}
                                    << QStringList{"moved left 1440,0"};
    QTest::newRow("ignored_type_keeps_double_click_state")
        << QStringList{"mouse 2 0 0 0", "mouse 1 0 0 0", "wait 100", "mouse 200 0 0 0", "mouse 2 0 0 0"}
        << QStringList{"left-down left 1440,0", "left-up left 1440,0", "left-down left 1440,0 click 2"};
}

void TestMouseKeyboard::mouseEvents()
{
    QFETCH(QStringList, script);
    run(script);
    QTEST(log->events, "expected");
}

void TestMouseKeyboard::keyboardEvents_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("letter_through_layout_lowest_code_wins")
        << QStringList{"key 0 65 65", "key 1 65 65"} << QStringList{"down key:38", "up key:38"};
    QTest::newRow("lower_case_letter_code") << QStringList{"key 0 113 113"} << QStringList{"down key:24"};
    QTest::newRow("letter_missing_from_layout")
        << QStringList{"key 0 90 90"} << QStringList{"down key:65535"};
    QTest::newRow("alt_then_letter_has_command")
        << QStringList{"key 0 18 0", "key 0 65 65", "key 1 65 65", "key 1 18 0", "key 0 65 65"}
        << QStringList{"down key:38 command", "up key:38", "down key:38"};
    QTest::newRow("control_wins_over_alt")
        << QStringList{"key 0 17 17", "key 0 18 0", "key 0 67 67"} << QStringList{"down key:54 alternate"};
    QTest::newRow("control_released")
        << QStringList{"key 0 17 17", "key 1 17 17", "key 0 67 67"} << QStringList{"down key:54"};
    QTest::newRow("character_e_acute")
        << QStringList{"key 0 0 233", "key 1 0 233"} << QStringList{"down char:00e9", "up char:00e9"};
    QTest::newRow("left_arrow_with_shift")
        << QStringList{"key 0 16 16", "key 0 37 37", "key 1 37 37"}
        << QStringList{"down special:left-arrow shift", "up special:left-arrow"};
    QTest::newRow("shift_does_not_reach_letters")
        << QStringList{"key 0 16 16", "key 0 65 65"} << QStringList{"down key:38"};
    QTest::newRow("every_special_key")
        << QStringList{"key 0 8 8",   "key 0 9 9",   "key 0 13 13", "key 0 27 27", "key 0 37 37",
                       "key 0 38 38", "key 0 39 39", "key 0 40 40", "key 0 46 46"}
        << QStringList{"down special:backspace",   "down special:tab",        "down special:keypad-enter",
                       "down special:escape",      "down special:left-arrow", "down special:up-arrow",
                       "down special:right-arrow", "down special:down-arrow", "down special:forward-delete"};
    QTest::newRow("digit_as_key_code_posts_nothing")
        << QStringList{"key 0 49 49", "key 0 32 32"} << QStringList{};
    QTest::newRow("key_code_other_than_character_posts_nothing")
        << QStringList{"key 0 65 97", "key 0 16 0", "key 0 37 37"} << QStringList{"down special:left-arrow"};
    QTest::newRow("action_2_ignored")
        << QStringList{"key 2 65 65", "key 2 16 16", "key 2 0 233", "key 0 37 37"}
        << QStringList{"down special:left-arrow"};
    QTest::newRow("fourteen_byte_packet") << QStringList{"raw 4b4559425f4556454e5400"
                                                         "0000e9"}
                                          << QStringList{"down char:00e9"};
}

void TestMouseKeyboard::keyboardEvents()
{
    QFETCH(QStringList, script);
    run(script);
    QTEST(log->events, "expected");
}

void TestMouseKeyboard::capturedScreenName_data()
{
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<QString>("expected");

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    QTest::newRow("screen_of_that_name") << screen->name()
                                         << QStringLiteral("moved left %1,%2")
                                                .arg(geometry.left() + geometry.width() / 2.0)
                                                .arg(geometry.top());
    QTest::newRow("unknown_name_keeps_former_screen")
        << QStringLiteral("no such screen") << QStringLiteral("moved left 2400,0");
}

void TestMouseKeyboard::capturedScreenName()
{
    QFETCH(QString, screenName);
    QFETCH(QString, expected);
    input->setCapturedScreenName(screenName);
    run({"mouse 0 0 0.5 0"});
    QCOMPARE(log->events, QStringList{expected});
}

void TestMouseKeyboard::touchEventsPostNothing()
{
    input->handleTouchEvent(QByteArray("TACT_EVENT") + QByteArray(14, '\1'));
    QVERIFY(log->events.isEmpty());
    QVERIFY(!input->getTouchEnabled());
}

QTEST_MAIN(TestMouseKeyboard)
#include "tst_mousekeyboard.moc"
