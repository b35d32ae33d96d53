#include "meeting/MeetingController.h"
#include "meeting/MeetingMessages.h"
#include "network/TcpSocket.h"

#include "MeetingFakes.h"
#include "RawRoom.h"
#include "support/TemporaryHome.h"

#include <QJsonDocument>
#include <QSysInfo>
#include <QtTest>

using Kov::Network::TcpSocket;

namespace {
// A body the room sends after the one under test: its window call marks that everything the
// client did for the earlier body has been posted. (A full-screen state: it always refreshes.)
const QByteArray marker = QByteArray::fromHex("18000000") + "{}";
// The recorded text of the window's button refresh. Tests append it to their expected list, so the
// comparison passes only after the marker's effects and everything posted before them have
// arrived.
const QString markerCall = QStringLiteral("sltUpdateFluxButtonState()");

// Turns the hex type into its four bytes and appends the payload unchanged. For example,
// body("15000000") is four bytes with no payload.
QByteArray body(const char* typeHex, const QByteArray& payload = QByteArray())
{
    return QByteArray::fromHex(typeHex) + payload;
}
} // namespace

// The meeting protocol of one controller against a raw room on loopback, body by body. The room
// listens on 127.0.0.2, so "the room's own address" is told apart from the loopback text.
class TestMeetingController : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithTheClientLine();
    void identityCarriesTheUserName_data();
    void identityCarriesTheUserName();
    void remoteControlQueryAnsweredAtOnce_data();
    void remoteControlQueryAnsweredAtOnce();
    void streamParametersStartTheStream_data();
    void streamParametersStartTheStream();
    void settingsReachTheWindow_data();
    void settingsReachTheWindow();
    void captureAnswersReachTheWindow_data();
    void captureAnswersReachTheWindow();
    void unaskedCaptureAnswersAreIgnored();
    void floodOfStatementsIsCoalesced();
    void streamParametersWhileStreamingAreIgnored();
    void repliesWaitBehindABoundedQueue_data();
    void repliesWaitBehindABoundedQueue();
    void fullscreenStateClearsTheRequest_data();
    void fullscreenStateClearsTheRequest();
    void fileRequestAccepted_data();
    void fileRequestAccepted();
    void ignoredBodies_data();
    void ignoredBodies();
    void extensionsAppendedOnEveryList();
    void sendersWriteTheirBodies_data();
    void sendersWriteTheirBodies();
    void stopReachesTheWindowAndTheChannelIsReused_data();
    void stopReachesTheWindowAndTheChannelIsReused();
    void windowSlotsAreChecked();

private:
    // Succeeds only if all three steps succeed in order: the controller connects, the room
    // accepts, and the first body the room reads is the opening line. Short-circuiting skips
    // accept when the join call fails.
    bool join();

    // The window and stream are handed to the controller as a pointer and a reference, so they
    // must outlive it; cleanup resets the controller first.
    std::unique_ptr<RecordingWindow> window;
    std::unique_ptr<RecordingStream> stream;
    std::unique_ptr<RawRoom> room;
    std::unique_ptr<MeetingController> controller;
};

void TestMeetingController::init()
{
    window = std::make_unique<RecordingWindow>();
    stream = std::make_unique<RecordingStream>();
    room = std::make_unique<RawRoom>();
    // Built after the window and stream because it takes them at construction.
    controller = std::make_unique<MeetingController>(window.get(), *stream);
    // A QVERIFY failure in init skips the slot, so no test runs without a listening room.
    QVERIFY(room->listen(QStringLiteral("127.0.0.2")));
}

void TestMeetingController::cleanup()
{
    // Reverse order of dependency: the controller goes while the room, stream and window it uses
    // still exist.
    controller.reset();
    room.reset();
    stream.reset();
    window.reset();
}

bool TestMeetingController::join()
{
    return controller->join(room->address(), room->port()) && room->accept() &&
           room->readBody() == MeetingMessages::openingLine();
}

void TestMeetingController::opensWithTheClientLine()
{
    // Uses the raw socket rather than readBody, to see the framing bytes themselves.
    QVERIFY(controller->join(room->address(), room->port()));
    QVERIFY(room->accept());
    QByteArray bytes;
    // The 35 bytes are a four-byte header whose value, 31, is the line's length, plus the 31-byte
    // opening line. Data may arrive in pieces, so the loop accumulates until 35 bytes are read or
    // a 5-second wait fails.
    while (bytes.size() < 35 && room->socket().waitForReadyRead(5000))
        bytes += room->socket().read(35 - bytes.size());
    QCOMPARE(bytes.toHex(), QByteArray("1f000000"
                                       "7b2022636f6e6e656374696f6e5f7479706522203a2022434c49454e54227d"));
}

void TestMeetingController::identityCarriesTheUserName_data()
{
    QTest::addColumn<QString>("configured");
    // A null QString in this column unsets the variable, while an empty one sets it to the empty
    // text; both fall through to the next source.
    QTest::addColumn<QString>("user");     // null: unset
    QTest::addColumn<QString>("username"); // null: unset
    QTest::addColumn<QString>("expected");

    QTest::newRow("the configured name") << "Ann"
                                         << "bob"
                                         << "carol"
                                         << "Ann";
    QTest::newRow("USER") << ""
                          << "bob"
                          << "carol"
                          << "bob";
    // USER is unset here rather than empty, so the fallback to USERNAME holds either way.
    QTest::newRow("USER unset, USERNAME") << "" << QString() << "carol"
                                          << "carol";
    // With no configured name and both variables empty or unset, the literal "User" is sent.
    QTest::newRow("all empty or unset") << ""
                                        << "" << QString() << "User";
}

void TestMeetingController::identityCarriesTheUserName()
{
    QFETCH(QString, configured);
    QFETCH(QString, user);
    QFETCH(QString, username);
    TemporaryHome home; // puts USER and USERNAME back afterwards
    // Sets or unsets both variables before the join, so the identity reply reads the environment
    // the row describes.
    for (const auto& [name, value] : {std::pair{"USER", user}, std::pair{"USERNAME", username}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    // The configured name takes precedence over both variables when non-empty (first row).
    controller->state().setUserName(configured);
    QVERIFY(join());
    // A type-1 greeting makes the controller answer with its identity body.
    room->sendBody(body("01000000"));
    const QByteArray identity = room->readBody();
    // The identity is type 2 and its rest is a JSON document.
    QCOMPARE(identity.left(4).toHex(), QByteArray("02000000"));
    const QJsonObject object = QJsonDocument::fromJson(identity.mid(4)).object();
    // The computer name is not configurable: it is the machine's host name.
    QCOMPARE(object.value("computerName").toString(), QSysInfo::machineHostName());
    QTEST(object.value("userName").toString(), "expected");
}

void TestMeetingController::remoteControlQueryAnsweredAtOnce_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QByteArray>("replyHex");

    // These are the same bytes that MeetingMessages::remoteControlState builds for true and false.
    QTest::newRow("allowed") << true
                             << QByteArray("14000000"
                                           "7b0a202020202272656d6f7465436f6e74726f6c223a20747275650a7d0a");
    QTest::newRow("not allowed") << false
                                 << QByteArray(
                                        "14000000"
                                        "7b0a202020202272656d6f7465436f6e74726f6c223a2066616c73650a7d0a");
}

void TestMeetingController::remoteControlQueryAnsweredAtOnce()
{
    QFETCH(bool, allowed);
    // Set before joining, so the reply reflects the state when the query arrives.
    controller->state().remoteControlAllowed = allowed;
    QVERIFY(join());
    room->sendBody(body("15000000"));
    // The reply is read straight after the query, without spinning the event loop for any window
    // call, so it is written from the message handler itself.
    QTEST(room->readBody().toHex(), "replyHex");
}

void TestMeetingController::streamParametersStartTheStream_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("allowed");
    // When true, the test sends the size and stream request bodies before the parameters arrive.
    QTest::addColumn<bool>("requested"); // the user pressed the stream button first
    QTest::addColumn<bool>("loadingBefore");
    QTest::addColumn<QStringList>("streamCalls");
    QTest::addColumn<bool>("loadingAfter");

    const QStringList none;
    // The three stream calls a start produces, in order: the remote-interaction flag from
    // remoteControlAllowed, start(), then streamTo with the resolved address, port 27611, id 7 and
    // true.
    auto started = [](const QString& address, bool allowed) {
        return QStringList{QStringLiteral("remoteInteractionActived(%1)").arg(allowed ? "true" : "false"),
                           "start()", QStringLiteral("streamTo(%1, 27611, 7, true)").arg(address)};
    };
    QTest::newRow("loopback text: the room's own address, without a button press")
        << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": "127.0.0.1"})") << true << false << false
        << started("127.0.0.2", true) << true;
    QTest::newRow("after a button press, remote control off")
        << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": "127.0.0.1"})") << false << true << true
        << started("127.0.0.2", false) << true;
    QTest::newRow("another loopback address unchanged")
        << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": "127.0.0.3"})") << true << false << false
        << started("127.0.0.3", true) << true;
    QTest::newRow("leading blank unchanged") << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": " 127.0.0.1"})")
                                             << true << false << false << started(" 127.0.0.1", true) << true;
    // Every invalid row starts nothing and clears loading, which was set before.
    QTest::newRow("not JSON clears loading")
        << QByteArray("Port 27611") << true << true << true << none << false;
    QTest::newRow("port not a number") << QByteArray(R"({"Port": "27611", "ID": 7, "Ip": "127.0.0.1"})")
                                       << true << true << true << none << false;
    QTest::newRow("negative id") << QByteArray(R"({"Port": 27611, "ID": -7, "Ip": "127.0.0.1"})") << true
                                 << true << true << none << false;
    QTest::newRow("ip not a string") << QByteArray(R"({"Port": 27611, "ID": 7, "Ip": 2130706433})") << true
                                     << true << true << none << false;
}

void TestMeetingController::streamParametersStartTheStream()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, allowed);
    QFETCH(bool, requested);
    QFETCH(bool, loadingBefore);
    QFETCH(QStringList, streamCalls);
    QFETCH(bool, loadingAfter);

    controller->state().remoteControlAllowed = allowed;
    controller->state().loading = loadingBefore;
    QVERIFY(join());
    if (requested) {
        // The request writes two bodies, the screen size first and then the bare request; both are
        // read so the room's queue is empty before the parameters go out.
        controller->sendStreamRequest(1366, 768);
        QCOMPARE(room->readBody().toHex(),
                 QByteArray("19000000"
                            "7b0a202020202273637265656e506879736963616c486569676874223a203736382c0a2020202022"
                            "73637265656e506879736963616c5769647468223a20313336360a7d0a"));
        QCOMPARE(room->readBody().toHex(), QByteArray("03000000"));
    }
    room->sendBody(body("09000000", json));
    // The refresh is posted in every row, valid or not. The stream calls are posted ahead of it,
    // so once the refresh is seen the stream's list is complete.
    QTRY_COMPARE(window->calls, QStringList{"sltUpdateFluxButtonState()"});
    QCOMPARE(stream->calls, streamCalls); // posted before the window's refresh
    QCOMPARE(controller->state().loading.load(), loadingAfter);
    // The fakes record whether each call ran on the main thread; calls posted from the socket side
    // must land there.
    QVERIFY(stream->allOnMainThread);
    QVERIFY(window->allOnMainThread);
}

void TestMeetingController::settingsReachTheWindow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("calls");

    const QByteArray keys =
        R"("device_name": "Salle A", "allowDistantScreenshot": true, "allowStreamFullscreen": true)";
    // The version string "1" honours all three keys.
    QTest::newRow("version \"1\"") << "{\"version\": \"1\", " + keys + "}"
                                   << QStringList{
                                          "sltSettingsReceived(Salle A, screenshots on, full screen on)"};
    // Version "2", or the number 1 in the next row, replaces the settings with a fixed name and
    // both permissions off, ignoring the keys.
    QTest::newRow("version \"2\"")
        << "{\"version\": \"2\", " + keys + "}"
        << QStringList{"sltSettingsReceived(Plivora Advanced, screenshots off, full screen off)"};
    QTest::newRow("version the number 1")
        << "{\"version\": 1, " + keys + "}"
        << QStringList{"sltSettingsReceived(Plivora Advanced, screenshots off, full screen off)"};
    // Without a version, the name and screenshot key are honoured, but full screen stays off.
    QTest::newRow("no version") << "{" + keys + "}"
                                << QStringList{
                                       "sltSettingsReceived(Salle A, screenshots on, full screen off)"};
    // Bytes after a zero byte are not part of the JSON text, so the trailing bytes do not break
    // parsing.
    QTest::newRow("text ends at a zero byte")
        << "{\"version\": \"1\", " + keys + "}" + QByteArray("\0\1\2", 3)
        << QStringList{"sltSettingsReceived(Salle A, screenshots on, full screen on)"};
    // A payload that is not JSON posts no settings call, so only the marker's refresh is expected.
    QTest::newRow("not JSON changes nothing") << QByteArray("version 1") << QStringList{};
}

void TestMeetingController::settingsReachTheWindow()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, calls);
    QVERIFY(join());
    room->sendBody(body("10000000", json));
    room->sendBody(marker);
    calls.append(markerCall);
    QTRY_COMPARE(window->calls, calls);
    QVERIFY(window->allOnMainThread);
}

void TestMeetingController::captureAnswersReachTheWindow_data()
{
    QTest::addColumn<QByteArray>("bodyHex");
    QTest::addColumn<QString>("call");

    // For type 11, the bytes after the four type bytes are handed to the window; the fake records
    // them as hex. Type 12 with extra bytes is still a refusal.
    QTest::newRow("11 with picture bytes")
        << QByteArray("0b00000089504e470d0a1a0a00") << "sltCaptureDone(89504e470d0a1a0a00)";
    QTest::newRow("11 without bytes") << QByteArray("0b000000") << "sltCaptureDone()";
    QTest::newRow("12 refused") << QByteArray("0c000000ffff") << "sltCaptureRefused()";
    QTest::newRow("13 error") << QByteArray("0d000000") << "sltCaptureGenericError()";
}

void TestMeetingController::captureAnswersReachTheWindow()
{
    QFETCH(QByteArray, bodyHex);
    QFETCH(QString, call);
    QVERIFY(join());
    // Answers count only after a request, so one is sent first and its body is checked.
    controller->sendCaptureRequest();
    QCOMPARE(room->readBody().toHex(), QByteArray("0a000000"));
    room->sendBody(QByteArray::fromHex(bodyHex));
    // One request, one answer: the same answer again reaches nothing.
    room->sendBody(QByteArray::fromHex(bodyHex));
    room->sendBody(marker);
    QTRY_COMPARE(window->calls, (QStringList{call, markerCall}));
}

// A room that answers what nobody asked: no screenshot was requested, so no dialog may open.
void TestMeetingController::unaskedCaptureAnswersAreIgnored()
{
    QVERIFY(join());
    // Three hundred unasked answers of all three kinds; none may open a dialog.
    for (int i = 0; i < 100; ++i) {
        room->sendBody(QByteArray::fromHex("0b00000089504e47"));
        room->sendBody(QByteArray::fromHex("0c000000"));
        room->sendBody(QByteArray::fromHex("0d000000"));
    }
    room->sendBody(marker);
    QTRY_COMPARE(window->calls, QStringList{markerCall});
    // Asking afterwards still works.
    controller->sendCaptureRequest();
    room->sendBody(QByteArray::fromHex("0c000000"));
    QTRY_COMPARE(window->calls, (QStringList{markerCall, "sltCaptureRefused()"}));
}

// What a room states is coalesced: with the window's thread busy, a flood of settings, full-screen
// states and stream parameters costs one call of each kind, carrying the latest value.
void TestMeetingController::floodOfStatementsIsCoalesced()
{
    // Never joined here. Bodies are fed on the main thread, so nothing posted can run until
    // QTRY_COMPARE spins the event loop; that is the busy window thread the test stands for.
    TcpSocket& channel = controller->channel();
    for (int i = 0; i < 1000; ++i) {
        // Each round sends one settings body with a numbered name, one full-screen state and one
        // set of stream parameters.
        controller->onSocketMessageReceived(
            &channel, body("10000000", R"({"version": "1", "device_name": "Room )" + QByteArray::number(i) +
                                           R"(", "allowDistantScreenshot": true})"));
        controller->onSocketMessageReceived(
            &channel, body("18000000", R"({"allowFullscreen": true, "isInFullscreen": false})"));
        controller->onSocketMessageReceived(&channel,
                                            body("09000000", R"({"Port": )" + QByteArray::number(20000 + i) +
                                                                 R"(, "ID": 7, "Ip": "10.0.0.1"})"));
    }
    // The stream's start refreshes the buttons once more, after it.
    const QStringList calls{"sltSettingsReceived(Room 999, screenshots on, full screen off)",
                            "sltUpdateFluxButtonState()", "sltUpdateFluxButtonState()"};
    QTRY_COMPARE(window->calls, calls);
    QCOMPARE(stream->calls, (QStringList{"remoteInteractionActived(false)", "start()",
                                         "streamTo(10.0.0.1, 20999, 7, true)"}));
    // Gives any second round of posted calls time to arrive, so an unchanged list shows there was
    // none.
    QTest::qWait(50); // a second round of calls would come right after the first
    QCOMPARE(window->calls, calls);

    // Once the window has taken them, the next statement is posted again.
    controller->onSocketMessageReceived(&channel, body("10000000", R"({"device_name": "Room B"})"));
    // Three earlier calls plus this one.
    QTRY_COMPARE(window->calls.size(), 4);
    QCOMPARE(window->calls.last(),
             QStringLiteral("sltSettingsReceived(Room B, screenshots off, full screen off)"));
}

// A meeting streams to one place: stream parameters while a stream is open start nothing.
void TestMeetingController::streamParametersWhileStreamingAreIgnored()
{
    QVERIFY(join());
    room->sendBody(body("09000000", R"({"Port": 27611, "ID": 7, "Ip": "127.0.0.3"})"));
    QTRY_COMPARE(stream->calls.size(), 3);
    // Fifty more parameter bodies arrive while the fake still reports a running stream.
    for (int port = 27612; port < 27662; ++port)
        room->sendBody(
            body("09000000", R"({"Port": )" + QByteArray::number(port) + R"(, "ID": 7, "Ip": "127.0.0.4"})"));
    // An asked answer, posted after everything the parameters posted (the refreshes coalesce, so
    // they mark nothing).
    controller->sendCaptureRequest();
    QCOMPARE(room->readBody().toHex(), QByteArray("0a000000"));
    room->sendBody(QByteArray::fromHex("0c000000"));
    QTRY_VERIFY(window->calls.contains("sltCaptureRefused()"));
    // Still the first start's three calls: nothing was started for the fifty.
    QCOMPARE(stream->calls.size(), 3);

    // Once that stream has ended, the next parameters start one again.
    stream->streaming = false;
    room->sendBody(body("09000000", R"({"Port": 27700, "ID": 8, "Ip": "127.0.0.4"})"));
    // A second start adds three more calls, six in all, with the new port and id.
    QTRY_COMPARE(stream->calls.size(), 6);
    QCOMPARE(stream->calls.last(), QStringLiteral("streamTo(127.0.0.4, 27700, 8, true)"));
}

// Queries that a room sends without reading the answers: what waits for it stays bounded.
void TestMeetingController::repliesWaitBehindABoundedQueue_data()
{
    QTest::addColumn<QByteArray>("queryHex");
    QTest::newRow("remote-control queries") << QByteArray("15000000");
    QTest::newRow("greetings") << QByteArray("01000000");
}

void TestMeetingController::repliesWaitBehindABoundedQueue()
{
    QFETCH(QByteArray, queryHex);
    // Not connected: nothing is written, so the queue shows what the dispatcher asked for.
    TcpSocket& channel = controller->channel();
    // Ten thousand queries, each wanting a reply; the queue holds no more than
    // kMaxQueuedBodiesForReply of these replies.
    for (int i = 0; i < 10000; ++i)
        controller->onSocketMessageReceived(&channel, QByteArray::fromHex(queryHex));
    QCOMPARE(channel.queuedBodyCount(), MeetingController::kMaxQueuedBodiesForReply);
    // The user's own messages are never dropped.
    controller->sendNote(QStringLiteral("kept"));
    QCOMPARE(channel.queuedBodyCount(), MeetingController::kMaxQueuedBodiesForReply + 1);
}

void TestMeetingController::fullscreenStateClearsTheRequest_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("allowedNow");
    QTest::addColumn<bool>("shown");

    // Before: allowed now false, shown true, a request pending.
    QTest::newRow("allowed, not shown")
        << QByteArray(R"({"allowFullscreen": true, "isInFullscreen": false})") << true << false;
    QTest::newRow("missing keys read as false") << QByteArray("{}") << false << false;
    QTest::newRow("not JSON keeps both flags") << QByteArray("full") << false << true;
}

void TestMeetingController::fullscreenStateClearsTheRequest()
{
    QFETCH(QByteArray, json);
    QVERIFY(join());
    MeetingState& state = controller->state();
    state.fullscreenAllowedNow = false;
    state.shownFullscreen = true;
    // Sets the pending flag, as the next line checks, and writes the type-22 body that is read
    // back below.
    controller->sendFluxMaximizeRequest();
    QVERIFY(state.fullscreenRequestPending);
    QCOMPARE(room->readBody().toHex(), QByteArray("16000000"));
    room->sendBody(body("18000000", json));
    // The refresh is posted even for the non-JSON row.
    QTRY_COMPARE(window->calls, QStringList{"sltUpdateFluxButtonState()"});
    QTEST(state.fullscreenAllowedNow.load(), "allowedNow");
    QTEST(state.shownFullscreen.load(), "shown");
    // The pending request is cleared in every row, including the one whose flags are kept.
    QVERIFY(!state.fullscreenRequestPending);
}

void TestMeetingController::fileRequestAccepted_data()
{
    QTest::addColumn<QByteArray>("bodyHex");
    QTest::addColumn<QList<int>>("ids");

    QTest::addColumn<int>("announced"); // files announced before the answers

    // An answer is type 7 followed by a four-byte signed little-endian id; 2a000000 gives 42 and
    // fbffffff gives -5.
    QTest::newRow("id 42") << QByteArray("070000002a000000") << QList<int>{42} << 1;
    QTest::newRow("negative id") << QByteArray("07000000fbffffff") << QList<int>{-5} << 1;
    // A seven-byte body has no complete id, so nothing is emitted.
    QTest::newRow("7 bytes: ignored") << QByteArray("07000000010000") << QList<int>{} << 1;
    // An answer with no file request sent is dropped.
    QTest::newRow("nothing announced: ignored") << QByteArray("070000002a000000") << QList<int>{} << 0;
    // Three answers for two requests: only the first two ids are emitted, so each request takes at
    // most one answer.
    QTest::newRow("one answer for each announcement")
        << QByteArray("070000002a000000070000002b000000070000002c000000") << QList<int>{42, 43} << 2;
}

void TestMeetingController::fileRequestAccepted()
{
    QFETCH(QByteArray, bodyHex);
    QFETCH(int, announced);
    QList<int> ids;
    // Queued to the window object, so ids arrive through the event loop, like the window's calls
    // that the marker wait drains.
    connect(
        controller.get(), &MeetingController::sigFileRequestAccepted, window.get(),
        [&ids](int id) { ids.append(id); }, Qt::QueuedConnection);
    QVERIFY(join());
    for (int i = 0; i < announced; ++i)
        controller->sendFileRequest(QStringLiteral("a.pdf"));
    const QByteArray bodies = QByteArray::fromHex(bodyHex);
    // Several answers of 8 bytes each, or one shorter body.
    for (int at = 0; at < bodies.size(); at += 8)
        room->sendBody(bodies.mid(at, 8));
    room->sendBody(marker);
    QTRY_COMPARE(window->calls, QStringList{markerCall});
    QTEST(ids, "ids");
}

void TestMeetingController::ignoredBodies_data()
{
    QTest::addColumn<QByteArray>("bodyHex");

    // Types with no handling (0, 4, 26, -1), a body too short to hold a type, and type 2, which is
    // the client's own identity, must produce no reply, window call or stream call.
    QTest::newRow("type 0") << QByteArray("00000000");
    QTest::newRow("type 4") << QByteArray("040000007b7d");
    QTest::newRow("type 26") << QByteArray("1a000000");
    QTest::newRow("type -1") << QByteArray("ffffffff");
    QTest::newRow("a type 1 cut to 3 bytes") << QByteArray("010000");
    QTest::newRow("type 2, which only the client sends") << QByteArray("020000007b7d");
}

void TestMeetingController::ignoredBodies()
{
    QFETCH(QByteArray, bodyHex);
    QVERIFY(join());
    room->sendBody(QByteArray::fromHex(bodyHex));
    // Query 21 follows the body under test. Its reply being the first body read shows that nothing
    // was written for the other.
    room->sendBody(body("15000000"));
    // The answer to 21 is the first body after the opening line: nothing was sent for the other.
    QCOMPARE(room->readBody().left(4).toHex(), QByteArray("14000000"));
    room->sendBody(marker);
    QTRY_COMPARE(window->calls, QStringList{markerCall});
    QCOMPARE(stream->calls, QStringList{});
    // An unknown or short body does not close the connection.
    QVERIFY(controller->channel().isConnected());
}

void TestMeetingController::extensionsAppendedOnEveryList()
{
    QVERIFY(join());
    // An array appends its strings, an object adds nothing, and the repeated array is appended
    // again rather than merged.
    room->sendBody(body("12000000", R"(["pdf", "png"])"));
    room->sendBody(body("12000000", R"({"pdf": true})"));
    room->sendBody(body("12000000", R"(["pdf", "png"])"));
    room->sendBody(marker);
    QTRY_COMPARE(window->calls, QStringList{markerCall});
    QCOMPARE(controller->state().acceptedExtensions(), (QStringList{"pdf", "png", "pdf", "png"}));
}

void TestMeetingController::sendersWriteTheirBodies_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<QByteArray>>("bodiesHex");

    QTest::newRow("new name") << "sendNewName"
                              << QList<QByteArray>{"11000000"
                                                   "7b0a2020202022757365724e616d65223a20225a6fc3a9220a7d0a"};
    QTest::newRow("remote control") << "sendRemoteControl"
                                    << QList<QByteArray>{
                                           "14000000"
                                           "7b0a202020202272656d6f7465436f6e74726f6c223a2066616c73650a7d0a"};
    QTest::newRow("full screen") << "sendFluxMaximizeRequest" << QList<QByteArray>{"16000000"};
    QTest::newRow("leave full screen") << "sendFluxMinimizeRequest" << QList<QByteArray>{"17000000"};
    QTest::newRow("stream: size, then request")
        << "sendStreamRequest"
        << QList<QByteArray>{
               "19000000"
               "7b0a202020202273637265656e506879736963616c486569676874223a20313038302c0a2020202022"
               "73637265656e506879736963616c5769647468223a20313932300a7d0a",
               "03000000"};
    QTest::newRow("file") << "sendFileRequest"
                          << QList<QByteArray>{"06000000"
                                               "7b0a202020202266696c655f6e616d65223a2022612e706466220a7d0a"};
    QTest::newRow("file type refused")
        << "sendFileTypeRefused"
        << QList<QByteArray>{"13000000"
                             "7b0a202020202266696c655f6e616d65223a2022612e706466220a7d0a"};
    QTest::newRow("room screenshot") << "sendCaptureRequest" << QList<QByteArray>{"0a000000"};
    QTest::newRow("note") << "sendNote"
                          << QList<QByteArray>{"0e000000"
                                               "7b0a20202020226e6f74655f74657874223a20226869220a7d0a"};
    QTest::newRow("link") << "sendWebLink"
                          << QList<QByteArray>{
                                 "0f000000"
                                 "7b0a202020202275726c223a202268747470733a2f2f612e622f220a7d0a"};
}

void TestMeetingController::sendersWriteTheirBodies()
{
    QFETCH(QString, action);
    QFETCH(QList<QByteArray>, bodiesHex);
    QVERIFY(join());
    MeetingController& c = *controller;
    // Maps each row's action name to the call it makes on the joined controller.
    const QHash<QString, std::function<void()>> actions = {
        {"sendNewName", [&] { c.sendNewName(QStringLiteral("Zo\u00e9")); }},
        {"sendRemoteControl", [&] { c.sendRemoteControl(false); }},
        {"sendFluxMaximizeRequest", [&] { c.sendFluxMaximizeRequest(); }},
        {"sendFluxMinimizeRequest", [&] { c.sendFluxMinimizeRequest(); }},
        {"sendStreamRequest", [&] { c.sendStreamRequest(1920, 1080); }},
        {"sendFileRequest", [&] { c.sendFileRequest("a.pdf"); }},
        {"sendFileTypeRefused", [&] { c.sendFileTypeRefused("a.pdf"); }},
        {"sendCaptureRequest", [&] { c.sendCaptureRequest(); }},
        {"sendNote", [&] { c.sendNote("hi"); }},
        {"sendWebLink", [&] { c.sendWebLink("https://a.b/"); }},
    };
    actions.value(action)();
    // Bodies are compared in the order written; the stream request yields two.
    for (const QByteArray& expected : bodiesHex)
        QCOMPARE(room->readBody().toHex(), expected);
    // Of all these senders, only the maximize request leaves a full-screen request pending.
    QCOMPARE(c.state().fullscreenRequestPending.load(), action == QLatin1String("sendFluxMaximizeRequest"));
}

void TestMeetingController::stopReachesTheWindowAndTheChannelIsReused_data()
{
    QTest::addColumn<QString>("ending");

    QTest::newRow("the room closes") << "room closes";
    QTest::newRow("the user leaves") << "leave";
    QTest::newRow("no connection") << "failed";
}

void TestMeetingController::stopReachesTheWindowAndTheChannelIsReused()
{
    QFETCH(QString, ending);
    // A port from a server that is closed again before the join, so nothing listens there and the
    // connection fails.
    if (ending == QLatin1String("failed")) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        const quint16 port = closed.serverPort();
        closed.close();
        // join still returns true: the failure is reported afterwards, through the same stop call
        // as the other endings.
        QVERIFY(controller->join(QHostAddress(QStringLiteral("127.0.0.2")), port));
    } else {
        QVERIFY(join());
        if (ending == QLatin1String("leave"))
            controller->leave();
        else
            room->socket().close();
    }
    // Each ending gives exactly one stop call.
    QTRY_COMPARE(window->calls, QStringList{"stlConnectionStopped()"});
    QVERIFY(!controller->channel().isConnected());

    // The next meeting on the same controller and channel.
    QVERIFY(join());
    QVERIFY(controller->channel().isConnected());
    QCOMPARE(window->calls, QStringList{"stlConnectionStopped()"});
}

void TestMeetingController::windowSlotsAreChecked()
{
    QObject bare;
    // A QObject without the slots lacks every entry of WindowSlots; RecordingWindow lacks none.
    QCOMPARE(MeetingController::missingWindowSlots(&bare), MeetingController::WindowSlots);
    QCOMPARE(MeetingController::missingWindowSlots(window.get()), QStringList{});
}

// Runs with a core application only: no widgets are created here.
QTEST_GUILESS_MAIN(TestMeetingController)
#include "tst_meetingcontroller.moc"
