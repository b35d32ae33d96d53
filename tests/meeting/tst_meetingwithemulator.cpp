#include "emulator/ClientSession.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/RoomEmulator.h"
#include "meeting/MeetingController.h"

#include "MeetingFakes.h"
#include "support/VirtualClock.h"

#include <QtEndian>
#include <QtTest>

namespace {
// The room announces this port to the client, and the test expects it back as the second argument
// of streamTo.
constexpr quint16 roomStreamPort = 27611; // announced only: no stream is taken in these cases
}

// A meeting controller against the room emulator's meeting side, one room behaviour per row: the
// room greets, sends its settings and extensions, answers the client's requests or misbehaves as
// its options say. The room listens on 127.0.0.3, so its own address differs from 127.0.0.1.
class TestMeetingWithEmulator : public QObject
{
    Q_OBJECT

private slots:
    void meetingWithRoom_data();
    void meetingWithRoom();
};

// Each row gives extra emulator option words, the action taken after joining, the expected window
// and stream calls, and the body types the room receives.
void TestMeetingWithEmulator::meetingWithRoom_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("windowCalls");
    QTest::addColumn<QStringList>("streamCalls");
    QTest::addColumn<QList<int>>("roomReceived"); // types of the client's bodies, in order

    // This is the settings call the default options produce; the name comes from the room name
    // that the test sets on RoomSettings.
    const QString allSettings = "sltSettingsReceived(Salle A, screenshots on, full screen on)";
    // The window receives this call after the room answers a stream or full-screen request.
    const QString refresh = "sltUpdateFluxButtonState()";
    auto streamed = [](const QString& address, quint32 id) {
        return QStringList{
            "remoteInteractionActived(true)", "start()",
            QStringLiteral("streamTo(%1, %2, %3, true)").arg(address).arg(roomStreamPort).arg(id)};
    };
    const QStringList none;

    QTest::newRow("loopback text: streams to the room's own address")
        << QStringList{} << "stream" << QStringList{allSettings, refresh} << streamed("127.0.0.3", 1)
        << QList<int>{2, 25, 3};
    QTest::newRow("another address unchanged")
        << QStringList{"--client-stream-ip", "127.0.0.2", "--client-stream-id", "9"} << "stream"
        << QStringList{allSettings, refresh} << streamed("127.0.0.2", 9) << QList<int>{2, 25, 3};
    // The leading blank keeps the text from matching loopback, so it is passed on as given.
    QTest::newRow("leading blank unchanged")
        << QStringList{"--client-stream-ip", " 127.0.0.1"} << "stream" << QStringList{allSettings, refresh}
        << streamed(" 127.0.0.1", 1) << QList<int>{2, 25, 3};
    // The window still gets the refresh, but nothing is streamed when the parameters cannot be
    // read.
    QTest::newRow("stream parameters not JSON")
        << QStringList{"--client-stream-not-json"} << "stream" << QStringList{allSettings, refresh} << none
        << QList<int>{2, 25, 3};
    QTest::newRow("settings version 2")
        << QStringList{"--client-settings-version", "2"} << ""
        << QStringList{"sltSettingsReceived(Plivora Advanced, screenshots off, full screen off)"} << none
        << QList<int>{2};
    QTest::newRow("settings without version")
        << QStringList{"--client-settings-version", "none", "--client-device-name", "Salle B"} << ""
        << QStringList{"sltSettingsReceived(Salle B, screenshots on, full screen off)"} << none
        << QList<int>{2};
    // The controller has remote control allowed before joining, so the room receives an answer
    // right after the settings, with no refresh call.
    QTest::newRow("remote control asked: answered at once")
        << QStringList{"--client-ask-remote-control"} << "" << QStringList{allSettings} << none
        << QList<int>{2, 20};
    QTest::newRow("screenshot refused")
        << QStringList{"--client-no-screenshot", "--client-capture", "refuse"} << "capture"
        << QStringList{"sltSettingsReceived(Salle A, screenshots off, full screen on)", "sltCaptureRefused()"}
        << none << QList<int>{2, 10};
    QTest::newRow("screenshot error")
        << QStringList{"--client-capture", "error"} << "capture"
        << QStringList{allSettings, "sltCaptureGenericError()"} << none << QList<int>{2, 10};
    // The expected bytes are the emulator's own PNG of a null image, in hex, as the window fake
    // records them.
    QTest::newRow("screenshot of the test pattern")
        << QStringList{} << "capture"
        << QStringList{allSettings, "sltCaptureDone(" + ClientSession::capturePng(QImage()).toHex() + ")"}
        << none << QList<int>{2, 10};
    QTest::newRow("full screen answered")
        << QStringList{} << "fullscreen" << QStringList{allSettings, refresh} << none << QList<int>{2, 22};
    // The room receives only the first body before the controller stops the connection.
    QTest::newRow("oversize length ends the meeting")
        << QStringList{"--client-oversize"} << "" << QStringList{allSettings, "stlConnectionStopped()"}
        << none << QList<int>{2};
    // The room sends nothing and receives nothing; only the virtual clock ends the meeting.
    QTest::newRow("silent room dropped after 20 s")
        << QStringList{"--client-silent"} << "silence" << QStringList{"stlConnectionStopped()"} << none
        << QList<int>{};
}

void TestMeetingWithEmulator::meetingWithRoom()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, action);
    QFETCH(QStringList, windowCalls);
    QFETCH(QStringList, streamCalls);
    QFETCH(QList<int>, roomReceived);

    // extract takes an argv-style list with the program name first, and it removes every option it
    // consumes.
    arguments.prepend(QStringLiteral("plivora-room-emulator"));
    const ClientSessionOptions options = ClientSessionOptions::extract(arguments);
    QCOMPARE(options.error, QString());
    // Only the program name remains, which proves that every option word of the row was
    // recognised.
    QCOMPARE(arguments, QStringList{"plivora-room-emulator"});

    RoomSettings settings;
    settings.address = QHostAddress(QStringLiteral("127.0.0.3"));
    // Port 0 lets the system choose; the controller joins on room.tcpPort() afterwards.
    settings.tcpPort = 0;
    settings.discoveryPort = 0;
    settings.name = QStringLiteral("Salle A");
    RoomEmulator room(settings);
    ClientSessions meetings(options, settings.name, roomStreamPort, {});
    room.setConnectionHandler(ConnectionTypes::client, meetings.handler());
    QList<int> received;
    // The first four bytes of each body are read as a little-endian qint32, giving the type
    // recorded in order for the roomReceived comparison.
    connect(&meetings, &ClientSessions::bodyReceived, this, [&received](const QByteArray& body) {
        received.append(qFromLittleEndian<qint32>(body.constData()));
    });
    QVERIFY2(room.start(), qPrintable(room.errorString()));

    RecordingWindow window;
    RecordingStream stream;
    MeetingController controller(&window, stream);
    controller.state().remoteControlAllowed = true;
    // Virtual time for the channel: the 20 s of silence pass when the test says so.
    const auto clock = std::make_shared<VirtualClock>();
    // The clock is set before joining, so the channel measures silence on virtual time from the
    // start.
    controller.channel().setClock(clock);
    QVERIFY(controller.join(settings.address, room.tcpPort()));

    // At exactly 20000 ms the room must still be kept, so the test waits 50 ms of real time and
    // checks for no window calls. One millisecond more then drops it.
    if (action == QLatin1String("silence")) {
        QTRY_VERIFY(controller.channel().isConnected());
        clock->setMs(20000);
        QTest::qWait(50);
        QVERIFY(window.calls.isEmpty());
        clock->setMs(20001);
    } else if (!action.isEmpty()) {
        // A request is sent only after the settings call, so the settings always come first and
        // the answer's call follows them.
        QTRY_COMPARE(window.calls.size(), 1); // the settings
        if (action == QLatin1String("stream"))
            controller.sendStreamRequest(1920, 1080);
        else if (action == QLatin1String("capture"))
            controller.sendCaptureRequest();
        else if (action == QLatin1String("fullscreen"))
            controller.sendFluxMaximizeRequest();
    }
    // Answers arrive asynchronously, so the window calls are polled. The stream calls are then
    // compared once.
    QTRY_COMPARE(window.calls, windowCalls);
    QCOMPARE(stream.calls, streamCalls);
    QTRY_COMPARE(received, roomReceived);
    // A silent room never sends extensions; every other room's accepted list equals the extensions
    // in its options.
    QCOMPARE(controller.state().acceptedExtensions(),
             action == QLatin1String("silence") ? QStringList{} : options.extensions);
    // After the full-screen answer, the controller shows full screen and no longer waits on its
    // request.
    if (action == QLatin1String("fullscreen")) {
        QVERIFY(controller.state().shownFullscreen);
        QVERIFY(!controller.state().fullscreenRequestPending);
    }
}

QTEST_MAIN(TestMeetingWithEmulator)
#include "tst_meetingwithemulator.moc"
