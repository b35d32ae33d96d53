#include "emulator/StreamInputPlayer.h"
#include "emulator/StreamInputScript.h"
#include "emulator/StreamReceiver.h"
#include "input/MouseKeyboard.h"
#include "platform/linux/XTestInputBackend.h"
#include "streaming/Quorvi.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include "XPointerPosition.h" // brings in Xlib, whose macros must follow every Qt header

namespace {

class ClickRecordingWidget : public QWidget
{
public:
    QStringList buttonEvents;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        buttonEvents << QStringLiteral("press %1 at %2,%3")
                            .arg(event->button())
                            .arg(event->globalX())
                            .arg(event->globalY());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        buttonEvents << QStringLiteral("release %1").arg(event->button());
    }
};

struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

// The client streams its screen to the emulated room over loopback; the room sends a move to
// the centre, a click and "DISCONNECT". The events reach the desktop only while remote
// interaction is allowed; the disconnection is honoured either way.
class TestRemoteInputEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roomDrivesPointer_data();
    void roomDrivesPointer();

private:
    QPoint pointer() const;

    std::unique_ptr<Display, DisplayCloser> observer;
};

void TestRemoteInputEndToEnd::initTestCase()
{
    observer.reset(XOpenDisplay(nullptr));
    QVERIFY2(observer, "the test needs an X display");
}

QPoint TestRemoteInputEndToEnd::pointer() const
{
    return queryPointerPosition(observer.get());
}

void TestRemoteInputEndToEnd::roomDrivesPointer_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QPoint>("expectedPointer");
    QTest::addColumn<QStringList>("expectedButtons");

    QTest::newRow("remote_interaction_allowed")
        << true << QPoint(960, 540)
        << QStringList{QStringLiteral("press %1 at 960,540").arg(Qt::LeftButton),
                       QStringLiteral("release %1").arg(Qt::LeftButton)};
    QTest::newRow("remote_interaction_not_allowed") << false << QPoint(100, 100) << QStringList{};
}

void TestRemoteInputEndToEnd::roomDrivesPointer()
{
    QFETCH(bool, allowed);
    QFETCH(QPoint, expectedPointer);
    QFETCH(QStringList, expectedButtons);

    // A window under the centre of the 1920 x 1080 screen, the pointer away from it.
    ClickRecordingWidget window;
    window.setGeometry(760, 440, 400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    XWarpPointer(observer.get(), None, DefaultRootWindow(observer.get()), 0, 0, 0, 0, 100, 100);
    XSync(observer.get(), False);
    QCOMPARE(pointer(), QPoint(100, 100));

    StreamReceiver room;
    QVERIFY2(room.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0), qPrintable(room.errorString()));
    const StreamInputScript script =
        StreamInputScript::parse(QStringLiteral("move 0.5 0.5\nclick left 0.5 0.5\nwait 100\ndisconnect\n"));
    QCOMPARE(script.error, QString());
    StreamInputPlayer player(room, script);
    QSignalSpy playerFinished(&player, &StreamInputPlayer::finished);

    Quorvi client(std::make_unique<MouseKeyboard>());
    client.setStreamedScreen(0);
    client.remoteInteractionActived(allowed);
    client.start();
    client.streamTo(QStringLiteral("127.0.0.1"), room.port(), 7, true);

    QVERIFY(playerFinished.wait(10000));
    // "DISCONNECT" ends the stream: it comes after the input on the same connection.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isStreaming(), 10000);
    QTRY_COMPARE(window.buttonEvents, expectedButtons);
    QCOMPARE(pointer(), expectedPointer);
    client.stop();
}

QTEST_MAIN(TestRemoteInputEndToEnd)
#include "tst_remoteinputendtoend.moc"
