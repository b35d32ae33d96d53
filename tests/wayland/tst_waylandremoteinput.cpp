// The room drives a Wayland desktop: the emulated room sends clicks and keys to a client that
// streams from the test session, and a full-screen window of the session sees them where the
// room aimed (within 2 pixels of 1920x1080) and types the keys' text.
#include "emulator/StreamInputPlayer.h"
#include "emulator/StreamInputScript.h"
#include "emulator/StreamReceiver.h"
#include "wayland/PortalStreamingEngine.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace {

class InputRecordingWindow : public QRasterWindow
{
public:
    struct Press
    {
        Qt::MouseButton button;
        QPoint globalPosition;
        qint64 seenNs; // on the test's clock
    };
    QList<Press> presses;
    QString typed;
    const QElapsedTimer* clock = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::darkCyan);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        presses.append({event->button(), event->globalPos(), clock->nsecsElapsed()});
    }
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// The room's fractions of the streamed 1920x1080 screen as a script position.
QString fractions(const QPointF& fraction)
{
    return QStringLiteral("%1 %2").arg(fraction.x()).arg(fraction.y());
}

QString describe(const QPoint& point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

} // namespace

class TestWaylandRemoteInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roomClickReachesTheWindow_data();
    void roomClickReachesTheWindow();
    void roomKeysTypeText();
    void clicksAcrossTheScreen();
    void cleanupTestCase();

private:
    // Streams to a new room that plays the script, until it has played it; the times at which
    // its packets went out, on the test's clock.
    void playToTheClient(const QString& script, QList<qint64>* sentNs = nullptr);

    std::unique_ptr<Quorvi> client; // one sharing for every room, as in a meeting
    std::unique_ptr<InputRecordingWindow> window;
    QElapsedTimer clock;
    bool keyboardBound = false;
};

void TestWaylandRemoteInput::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland") ||
        !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.portal.Desktop")) {
        QSKIP("Needs a Wayland session with its desktop portal (the headless GNOME session)");
    }
    StartedPortalEngine started = startPortalStreamingEngine();
    QVERIFY2(started.error.isEmpty(), qPrintable(started.error));
    QVERIFY2(started.outcome, "the portal did not answer");
    QVERIFY2(*started.outcome == PortalScreenSession::Outcome::Started,
             PortalScreenSession::outcomeName(*started.outcome));
    QVERIFY2(started.remoteControl, "the portal granted no keyboard and pointer");
    client = std::move(started.engine);
    clock.start();
    // Shown once the session's keyboard exists: the toolkit binds the keyboard it finds.
    window = std::make_unique<InputRecordingWindow>();
    window->clock = &clock;
    window->showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(window->geometry(), QRect(0, 0, 1920, 1080));
    // The compositor shows a new window with a short zoom (250 ms), during which it maps the
    // pointer onto the scaled window: a click then lands a few pixels off. Nothing tells its end.
    QTest::qWait(1000);
}

void TestWaylandRemoteInput::playToTheClient(const QString& text, QList<qint64>* sentNs)
{
    StreamReceiver room;
    QVERIFY2(room.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0), qPrintable(room.errorString()));
    const StreamInputScript script = StreamInputScript::parse(text);
    QCOMPARE(script.error, QString());
    StreamInputPlayer player(room, script);
    QSignalSpy finished(&player, &StreamInputPlayer::finished);
    if (sentNs)
        connect(&player, &StreamInputPlayer::packetSent, this, [&] { sentNs->append(clock.nsecsElapsed()); });

    client->streamTo(QStringLiteral("127.0.0.1"), room.port(), 7, true);
    QVERIFY(finished.wait(30000));
    // The room ends with "DISCONNECT", after the input on the same connection.
    QTRY_VERIFY_WITH_TIMEOUT(!client->isStreaming(), 10000);
}

void TestWaylandRemoteInput::roomClickReachesTheWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QPointF>("fraction");
    QTest::addColumn<int>("expectedButton"); // Qt::MouseButton
    QTest::addColumn<QPoint>("expectedPosition");

    QTest::newRow("left_near_the_top_left")
        << "left" << QPointF(0.1, 0.1) << int(Qt::LeftButton) << QPoint(192, 108);
    QTest::newRow("right_off_centre")
        << "right" << QPointF(0.3, 0.4) << int(Qt::RightButton) << QPoint(576, 432);
    QTest::newRow("middle_near_the_bottom_right")
        << "middle" << QPointF(0.9, 0.95) << int(Qt::MiddleButton) << QPoint(1728, 1026);
}

void TestWaylandRemoteInput::roomClickReachesTheWindow()
{
    QFETCH(QString, button);
    QFETCH(QPointF, fraction);
    QFETCH(int, expectedButton);
    QFETCH(QPoint, expectedPosition);
    window->presses.clear();
    // The desktop gives the window the pointer once it moved over it.
    playToTheClient(QStringLiteral("move %1\nwait 400\nclick %2 %1\nwait 200\ndisconnect\n")
                        .arg(fractions(fraction), button));
    QTRY_COMPARE_WITH_TIMEOUT(window->presses.size(), 1, 5000);
    const InputRecordingWindow::Press press = window->presses.first();
    QCOMPARE(int(press.button), expectedButton);
    QVERIFY2((press.globalPosition - expectedPosition).manhattanLength() <= 2,
             qPrintable(describe(press.globalPosition)));
}

void TestWaylandRemoteInput::roomKeysTypeText()
{
    window->typed.clear();
    // A click gives the window the focus; a headless desktop has no keyboard until a first key
    // creates one, and the window binds it only then: an arrow key, which types nothing, first.
    playToTheClient(QStringLiteral("move 0.5 0.5\nwait 400\nclick left 0.5 0.5\nwait 300\n"
                                   "key down 37\nkey up 37\nwait 500\ntype qz7\nwait 200\ndisconnect\n"));
    QTRY_COMPARE_WITH_TIMEOUT(window->typed, QStringLiteral("qz7"), 5000);
}

// Twenty presses over the whole screen, each where the room aimed; the delay from the room's
// packet to the window's event is printed (median and slowest).
void TestWaylandRemoteInput::clicksAcrossTheScreen()
{
    constexpr int kClicks = 20;
    QList<QPoint> aimed;
    QString script = QStringLiteral("move 0.5 0.5\nwait 400\n");
    for (int i = 0; i < kClicks; ++i) {
        const QPointF fraction(0.05 + 0.045 * i, 0.9 - 0.04 * i);
        aimed << QPoint(qRound(fraction.x() * 1920), qRound(fraction.y() * 1080));
        script +=
            QStringLiteral("press left %1\nwait 30\nrelease left %1\nwait 250\n").arg(fractions(fraction));
    }
    script += QStringLiteral("disconnect\n");
    window->presses.clear();
    QList<qint64> sentNs;
    playToTheClient(script, &sentNs);
    QTRY_COMPARE_WITH_TIMEOUT(window->presses.size(), kClicks, 5000);
    QCOMPARE(sentNs.size(), 1 + 2 * kClicks + 1);
    QList<double> delaysMs;
    for (int i = 0; i < kClicks; ++i) {
        const InputRecordingWindow::Press& press = window->presses.at(i);
        QVERIFY2((press.globalPosition - aimed.at(i)).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("click %1 aimed at %2 landed at %3")
                                .arg(i)
                                .arg(describe(aimed.at(i)), describe(press.globalPosition))));
        delaysMs << double(press.seenNs - sentNs.at(1 + 2 * i)) / 1e6;
    }
    std::sort(delaysMs.begin(), delaysMs.end());
    qInfo("room's press to the window's event over %d clicks: median %.1f ms, slowest %.1f ms", kClicks,
          (delaysMs.at(kClicks / 2 - 1) + delaysMs.at(kClicks / 2)) / 2, delaysMs.last());
}

void TestWaylandRemoteInput::cleanupTestCase()
{
    if (client)
        client->stop();
    client.reset();
    window.reset();
}

int main(int argc, char** argv)
{
    // The test runs on the session's own Wayland display, never on X.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication application(argc, argv);
    TestWaylandRemoteInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_waylandremoteinput.moc"
