#include "emulator/ClientSession.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/RoomEmulator.h"
#include "emulator/StreamInputEvents.h"
#include "emulator/StreamReceiver.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingStream.h"
#include "streaming/Quorvi.h"
#include "streaming/StreamWire.h"

#include "MeetingFakes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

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
} // namespace

// A whole meeting on a private 1920 x 1080 X server: the controller joins the emulated room, asks
// for the stream, the room answers with its stream port, the meeting's facade streams for real and
// the room decodes the frames; then the room clicks the centre of the screen and ends the stream. The click
// reaches the window under it only while the user allows remote control.
class TestMeetingEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void meetingStreamsAndTakesRemoteInput_data();
    void meetingStreamsAndTakesRemoteInput();
};

void TestMeetingEndToEnd::meetingStreamsAndTakesRemoteInput_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("expectedButtons");

    QTest::newRow("remote control allowed")
        << true
        << QStringList{QStringLiteral("press %1 at 960,540").arg(Qt::LeftButton),
                       QStringLiteral("release %1").arg(Qt::LeftButton)};
    QTest::newRow("remote control not allowed") << false << QStringList{};
}

void TestMeetingEndToEnd::meetingStreamsAndTakesRemoteInput()
{
    QFETCH(bool, allowed);
    QFETCH(QStringList, expectedButtons);

    ClickRecordingWidget target;
    target.setGeometry(760, 440, 400, 200);
    target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&target));

    const QHostAddress roomAddress(QStringLiteral("127.0.0.4"));
    StreamReceiver roomStream;
    QVERIFY2(roomStream.listen(roomAddress, 0), qPrintable(roomStream.errorString()));
    RoomSettings settings;
    settings.address = roomAddress;
    settings.tcpPort = 0;
    settings.discoveryPort = 0;
    settings.name = QStringLiteral("Salle A");
    RoomEmulator room(settings);
    ClientSessions meetings(ClientSessionOptions(), settings.name, roomStream.port(),
                            [&roomStream] { return roomStream.lastPicture(); });
    room.setConnectionHandler(ConnectionTypes::client, meetings.handler());
    QVERIFY2(room.start(), qPrintable(room.errorString()));

    const std::unique_ptr<Quorvi> facade = createMeetingFacade();
    facade->setStreamedScreen(0);
    QuorviMeetingStream stream(*facade);
    RecordingWindow window;
    MeetingController controller(&window, stream);
    controller.state().remoteControlAllowed = allowed;
    QVERIFY(controller.join(roomAddress, room.tcpPort()));
    QTRY_COMPARE(window.calls, QStringList{"sltSettingsReceived(Salle A, screenshots on, full screen on)"});

    controller.sendStreamRequest(facade->getStreamedScreenWidth(), facade->getStreamedScreenHeight());
    QTRY_VERIFY_WITH_TIMEOUT(roomStream.statistics().framesDecoded >= 1, 20000);
    QCOMPARE(roomStream.statistics().width, 1920);

    using namespace StreamInputEvents;
    for (const QByteArray& packet :
         {mouseEvent(Move, LeftButton, 0.5f, 0.5f), mouseEvent(Press, LeftButton, 0.5f, 0.5f),
          mouseEvent(Release, LeftButton, 0.5f, 0.5f)})
        roomStream.sendToRole(QStringLiteral("CONTROLS"), packet);
    // "DISCONNECT" goes after the input on the same connection, so once the stream has ended the
    // click has been handled one way or the other. (On the video connection it could overtake
    // the input, which travels on the other one.)
    roomStream.sendToRole(QStringLiteral("CONTROLS"), StreamWire::disconnectPacket());
    QTRY_VERIFY_WITH_TIMEOUT(!facade->isStreaming(), 10000);
    QTRY_COMPARE(target.buttonEvents, expectedButtons);
    facade->stop();
    controller.leave();
    QTRY_COMPARE(window.calls.last(), QStringLiteral("stlConnectionStopped()"));
}

QTEST_MAIN(TestMeetingEndToEnd)
#include "tst_meetingendtoend.moc"
