/*
 * Tests ClientsManager against a RawStreamPeer that accepts its two sockets and records every
 * length-prefixed frame it gets, a FakeImageCompressor that makes named frames, and input handlers
 * that record what would be injected. The Streaming fixture wires these together, starts the loop
 * and finds which socket is video and which is controls by the role frame each sends. Some tests
 * run on real time and poll with QTRY. Others put the manager and the encoder on a shared
 * VirtualClock and step the manager's passes one by one, so frame counts and timings do not depend
 * on machine speed.
 */
#include "FakeImageCompressor.h"
#include "RawStreamPeer.h"
#include "RecordingRemoteInput.h"
#include "input/RemoteInputPacket.h"
#include "input/RemoteInputPackets.h"
#include "streaming/ClientsManager.h"
#include "support/VirtualClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSemaphore>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Matched whole against a recorded frame (the roles) or as a frame prefix (Pause, Disconnect). The
// tests compare them as bytes only.
const QByteArray VideoRole = QByteArray::fromHex("53545245414d54595045564944454f");
const QByteArray ControlsRole = QByteArray::fromHex("53545245414d54595045434f4e54524f4c53");
const QByteArray Pause = QByteArray::fromHex("50415553452020202020");
const QByteArray Disconnect = QByteArray::fromHex("444953434f4e4e454354");

// The peer's connection that announced the given role, or null.
RawStreamPeer::Connection* withRole(RawStreamPeer& peer, const QByteArray& role)
{
    // Returns the first connection holding a frame equal to the role. The pointer refers into the
    // peer's own storage, so it is only used while the peer lives.
    for (int i = 0; i < peer.connectionCount(); ++i) {
        if (peer.connection(i).frames.contains(role))
            return &peer.connection(i);
    }
    return nullptr;
}

// Counts prefix matches, so a tag also counts longer tags that begin with it: "FRAME     frame-"
// counts every frame, including "FRAME     frame-0-key".
int countWithTag(const QList<QByteArray>& frames, const QByteArray& tag)
{
    int count = 0;
    for (const QByteArray& frame : frames)
        count += frame.startsWith(tag) ? 1 : 0;
    return count;
}

// Adds a 4-byte little-endian length before the packet. For example, "HELLO" becomes the bytes 05
// 00 00 00 followed by HELLO.
QByteArray framed(const QByteArray& packet)
{
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(packet.size(), length.data());
    return length + packet;
}

// Records the input packets with the manager's pass that injected them. Can hold the next
// keyboard event, as a display server that does not answer, until the test lets it go (5 s
// at most).
class PassRecordingInput : public RemoteInputHandler
{
public:
    // Read when each packet is recorded, so every packet is stamped with the manager's pass count
    // at injection time, or -1 when no callback is set.
    std::function<qint64()> pass;

    void handleMouseEvent(const QByteArray& packet, bool) override { record(packet); }
    // Records the packet before any hold, so a held key is already visible in packets().
    void handleKeyboardEvent(const QByteArray& packet) override
    {
        record(packet);
        // exchange clears the flag as it reads it, so one holdNextKey() holds only one key. The
        // 5000 ms tryAcquire makes sure a test that never calls release() cannot hang the manager
        // thread.
        if (m_holdNext.exchange(false)) {
            m_holding = true;
            m_release.tryAcquire(1, 5000);
            m_holding = false;
        }
    }
    void handleTouchEvent(const QByteArray& packet) override { record(packet); }
    void setCapturedScreenName(const QString&) override {}

    void holdNextKey() { m_holdNext = true; }
    bool isHolding() const { return m_holding; }
    void release() { m_release.release(); }
    QList<QByteArray> packets() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_packets;
    }
    QList<qint64> passes() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_passes;
    }

private:
    // Called on the manager's thread while the test thread reads packets() and passes(), hence the
    // mutex. Each packet and its pass are appended under the same lock, so the two lists stay
    // index-aligned.
    void record(const QByteArray& packet)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_packets.append(packet);
        m_passes.append(pass ? pass() : -1);
    }
    mutable std::mutex m_lock;
    QList<QByteArray> m_packets;
    QList<qint64> m_passes;
    std::atomic<bool> m_holdNext{false};
    std::atomic<bool> m_holding{false};
    QSemaphore m_release;
};

// All packets go into one buffer, so a single peer.send() writes them at once and the manager sees
// them arrive together.
QByteArray framedAll(const QList<QByteArray>& packets)
{
    QByteArray bytes;
    for (const QByteArray& packet : packets)
        bytes += framed(packet);
    return bytes;
}

QByteArray key(quint16 keyCode)
{
    return RemoteInputPackets::keyboard(0, keyCode, keyCode);
}

// Member order matters. Members are destroyed in reverse order, so peer and manager go before
// input and encoder. The destructor body stops and joins the manager's thread before any member is
// destroyed, so the thread never uses a dead encoder or input.
struct Streaming
{
    FakeImageCompressor encoder;
    RecordingRemoteInput input;
    ClientsManager manager;
    RawStreamPeer peer;
    RawStreamPeer::Connection* video = nullptr;
    RawStreamPeer::Connection* controls = nullptr;

    Streaming()
    {
        manager.setImageCompressor(&encoder);
        manager.setMouseKeyboard(&input);
        // A fixed cursor position, so cursor reads do not depend on the real pointer.
        manager.setCursorSource([] { return QPoint(400, 300); });
    }
    ~Streaming()
    {
        manager.stop();
        manager.wait();
    }
    // The manager, its connections and the encoder's records on virtual time: the manager's
    // passes come only when the test runs them. Before connect().
    void useVirtualTime()
    {
        // Starts at 1000 ms rather than 0. The encoder gets the same clock, so its take times
        // share the manager's time base.
        clock = std::make_shared<VirtualClock>();
        clock->setMs(1000);
        manager.setClock(clock);
        encoder.setClock(clock);
    }
    // Runs the manager's passes on virtual time, one whole pass wait each, until `done` holds
    // (checked between passes, with the test's events processed) or maxPasses have run.
    bool runPassesUntil(const std::function<bool()>& done, int maxPasses = 500)
    {
        for (int pass = 0; pass < maxPasses; ++pass) {
            if (done())
                return true;
            const qint64 before = manager.passCount();
            clock->advanceMs(ClientsManager::kPassSleepMs);
            if (!QTest::qWaitFor([&] { return manager.passCount() > before; }, 5000))
                return false;
        }
        return done();
    }
    bool runPasses(int count)
    {
        // The target is taken before any advance. For example, passCount 10 and count 8 give a
        // target of 18, with exactly 8 advances allowed to reach it.
        const qint64 target = manager.passCount() + count;
        return runPassesUntil([&] { return manager.passCount() >= target; }, count);
    }
    std::shared_ptr<VirtualClock> clock;
    // Starts the loop with one connection and waits until both sockets announced their role.
    bool connect(bool advancedMode = false)
    {
        manager.startLoop();
        manager.addClient(QHostAddress(QHostAddress::LocalHost), peer.port(), 7, advancedMode);
        if (!QTest::qWaitFor([&] { return peer.connectionCount() == 2; }, 5000))
            return false;
        if (advancedMode) {
            for (int i = 0; i < 2; ++i)
                peer.send(i, framed("HELLO"));
        }
        if (!QTest::qWaitFor([&] { return withRole(peer, VideoRole) && withRole(peer, ControlsRole); }, 5000))
            return false;
        video = withRole(peer, VideoRole);
        controls = withRole(peer, ControlsRole);
        return true;
    }
    int frameCount() const { return countWithTag(video->frames, "FRAME"); }
    // Assumes exactly two connections: if connection 0 announced the controls role it is 0,
    // otherwise 1.
    int controlsIndex() { return peer.connection(0).frames.contains(ControlsRole) ? 0 : 1; }
    int videoIndex() { return 1 - controlsIndex(); }
    // Input goes to `recording`, with remote control allowed.
    void allowInput(PassRecordingInput* recording)
    {
        // The lambda captures this, so the Streaming must outlive any injection that still records
        // into `recording`.
        recording->pass = [this] { return manager.passCount(); };
        manager.setMouseKeyboard(recording);
        manager.remoteInteractionActived(true);
    }
};

} // namespace

class TestClientsManager : public QObject
{
    Q_OBJECT
private slots:
    void headerPackets_data();
    void headerPackets();
    void pauseHoldsFramesUntilRestart();
    void feedbackHoldsFrames_data();
    void feedbackHoldsFrames();
    void pendingFramesSpaceFrames();
    void mousePositions();
    void noMousePositionWithoutScreen();
    void remoteInput_data();
    void remoteInput();
    void serverDisconnectEndsConnection();
    void framesGoToEveryConnection();
    void closedPortDisappears();
    void boundedInputPerPass();
    void lockFreeWhileInjecting();
    void floodJoinedWhileInjectionWaits();
    void keyFrameAfterServerStoppedReading();
    void firstFrameAfterSlowOpeningIsAKeyFrame();
};

void TestClientsManager::headerPackets_data()
{
    QTest::addColumn<bool>("advancedMode");
    QTest::newRow("plain") << false;
    QTest::newRow("advanced") << true;
}

// Checks the first three frames each socket sends (an id frame, its role, and a third header). In
// advanced mode they follow one opening JSON frame whose ID matches the 7 given to addClient.
void TestClientsManager::headerPackets()
{
    QFETCH(bool, advancedMode);
    Streaming streaming;
    QVERIFY(streaming.connect(advancedMode));
    const QByteArray opening = "{ \"connection_type\" : \"STREAM_VIDEO\", \"ID\" : 7}";
    const QList<QByteArray> videoHeaders{QByteArray::fromHex("4944202020202020202007000000"), VideoRole,
                                         QByteArray::fromHex("434f4445432020202020"
                                                             "01")};
    const QList<QByteArray> controlsHeaders{QByteArray::fromHex("4944202020202020202007000000"), ControlsRole,
                                            QByteArray::fromHex("545241434b5041442020"
                                                                "01")};
    // In advanced mode the opening JSON comes first, so the three header frames start one frame
    // later.
    const int first = advancedMode ? 1 : 0;
    QTRY_VERIFY(streaming.video->frames.size() >= first + 3 &&
                streaming.controls->frames.size() >= first + 3);
    if (advancedMode) {
        QCOMPARE(streaming.video->frames.first(), opening);
        QCOMPARE(streaming.controls->frames.first(), opening);
    }
    QCOMPARE(streaming.video->frames.mid(first, 3), videoHeaders);
    QCOMPARE(streaming.controls->frames.mid(first, 3), controlsHeaders);
}

void TestClientsManager::pauseHoldsFramesUntilRestart()
{
    Streaming streaming;
    // Atomic because the cursor source runs on the manager's thread while the test reads the
    // count.
    std::atomic<int> cursorReads{0};
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    streaming.manager.setCursorSource([&cursorReads, screen] {
        ++cursorReads;
        return screen.center();
    });
    // Naming the real primary screen enables mouse positions, so the test can also check that
    // cursor reads stop during the pause.
    streaming.manager.setCapturedScreenName(QGuiApplication::primaryScreen()->name());
    streaming.useVirtualTime();
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    QVERIFY(streaming.runPassesUntil([&] { return streaming.frameCount() >= 3 && cursorReads > 0; }));
    streaming.manager.pause();
    QTRY_COMPARE(countWithTag(streaming.video->frames, Pause), 1);
    // No frame and no mouse position is made while the pause lasts (400 ms of passes).
    const qint64 framesSent = streaming.manager.framesSent();
    const int cursorReadsAtPause = cursorReads;
    // With virtual time, 400 / kPassSleepMs passes cover 400 ms of manager time however fast the
    // machine is.
    QVERIFY(streaming.runPasses(400 / ClientsManager::kPassSleepMs));
    QCOMPARE(streaming.manager.framesSent(), framesSent);
    QCOMPARE(cursorReads.load(), cursorReadsAtPause);
    const int framesBeforeRestart = streaming.frameCount();
    streaming.manager.restart();
    QVERIFY(streaming.runPassesUntil([&] { return streaming.frameCount() > framesBeforeRestart + 2; }));
    // Still exactly one pause tag: restart() must not send another.
    QCOMPARE(countWithTag(streaming.video->frames, Pause), 1);
    // What the room got after the pause begins with a key frame, made after the restart.
    const QList<QByteArray> afterPause =
        streaming.video->frames.mid(streaming.video->frames.indexOf(Pause) + 1);
    const auto firstFrame = std::find_if(afterPause.begin(), afterPause.end(),
                                         [](const QByteArray& frame) { return frame.startsWith("FRAME"); });
    QVERIFY(firstFrame != afterPause.end());
    QVERIFY2(firstFrame->contains("-key"), firstFrame->constData());
}

void TestClientsManager::feedbackHoldsFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("feedback");
    QTest::addColumn<bool>("held");

    const QByteArray pending28 = QByteArray::fromHex("50454e44494e474652411c000000");
    QTest::newRow("no feedback") << QList<QByteArray>{} << false;
    QTest::newRow("28 pending frames") << QList<QByteArray>{pending28} << true;
    QTest::newRow("pending count back to 0")
        << QList<QByteArray>{pending28, QByteArray::fromHex("50454e44494e4746524100000000")} << false;
    QTest::newRow("13-byte pending packet ignored")
        << QList<QByteArray>{pending28, QByteArray::fromHex("50454e44494e47465241000000")} << true;
    QTest::newRow("pending -3") << QList<QByteArray>{QByteArray::fromHex("50454e44494e47465241fdffffff")}
                                << false;
}

// Each row sends its feedback packets and expects the encoder either to keep taking frames or to
// stop ("held"). A held encoder takes no frame during 400 ms of passes.
void TestClientsManager::feedbackHoldsFrames()
{
    QFETCH(QList<QByteArray>, feedback);
    QFETCH(bool, held);
    Streaming streaming;
    streaming.useVirtualTime();
    // Input must be allowed, or the key used as a read marker below would never reach the
    // recorder.
    streaming.manager.remoteInteractionActived(true);
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    QVERIFY(streaming.runPassesUntil([&] { return streaming.frameCount() >= 1; }));
    // A key after the feedback on the same socket: once it is injected, the feedback was read.
    for (const QByteArray& packet : feedback)
        streaming.peer.send(1, framed(packet));
    // The key goes after the feedback on connection 1, so its injection shows that the manager has
    // read everything before it.
    streaming.peer.send(1, framed(key(65)));
    QVERIFY(streaming.runPassesUntil([&] { return !streaming.input.calls().isEmpty(); }));
    const int takenBefore = streaming.encoder.taken();
    QVERIFY(streaming.runPasses(400 / ClientsManager::kPassSleepMs));
    QCOMPARE(streaming.encoder.taken() == takenBefore, held);
    // The stages time their work to the takes only while the room paces them.
    QCOMPARE(streaming.encoder.consumerPaced(), held);
}

void TestClientsManager::pendingFramesSpaceFrames()
{
    Streaming streaming;
    streaming.useVirtualTime();
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    // Sent on connection 0; the row names in feedbackHoldsFrames_data show a pending-frames count
    // of this form.
    streaming.peer.send(0, framed(QByteArray::fromHex("50454e44494e4746524105000000")));
    // The feedback holds the frames from the pass that reads it on.
    QVERIFY(streaming.runPassesUntil([&] { return streaming.encoder.consumerPaced(); }));
    // Only takes made after pacing began are timed; earlier takes were not spaced.
    const int alreadyTaken = streaming.encoder.taken();
    QVERIFY(streaming.runPassesUntil([&] { return streaming.encoder.taken() >= alreadyTaken + 4; }));
    const QList<qint64> times = streaming.encoder.takenAtMs().mid(alreadyTaken);
    // 5 pending frames: 3 too many, 2 x 60 ms before each frame.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times.at(i) - times.at(i - 1) >= 120,
                 qPrintable(QString::number(times.at(i) - times.at(i - 1))));
}

// Runs on real time: MOUSEPOS frames carry wall-clock milliseconds, which are compared with
// QDateTime below.
void TestClientsManager::mousePositions()
{
    Streaming streaming;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    streaming.manager.setCursorSource([screen] { return screen.center(); });
    streaming.manager.setCapturedScreenName(QGuiApplication::primaryScreen()->name());
    QVERIFY(streaming.connect());
    QTRY_VERIFY(countWithTag(streaming.video->frames, "MOUSEPOS") >= 5);
    QList<qint64> sentMs;
    for (const QByteArray& frame : streaming.video->frames) {
        if (!frame.startsWith("MOUSEPOS"))
            continue;
        // Layout read below: a 10-byte tag, x as a little-endian float at offset 10, y at 14, and
        // a qint64 time in ms at 18; 18 + 8 = 26 bytes.
        QCOMPARE(frame.size(), 26);
        float x = 0, y = 0;
        const quint32 xBits = qFromLittleEndian<quint32>(frame.constData() + 10);
        const quint32 yBits = qFromLittleEndian<quint32>(frame.constData() + 14);
        // memcpy turns the decoded bit pattern into a float without breaking aliasing rules.
        memcpy(&x, &xBits, 4);
        memcpy(&y, &yBits, 4);
        // x is relative to the screen. For a 1920-wide screen at left 0, QRect::center().x() is
        // 959, so x is 959/1920.
        QCOMPARE(x, float(screen.center().x() - screen.left()) / float(screen.width()));
        QCOMPARE(y, float(screen.center().y() - screen.top()) / float(screen.height()));
        sentMs.append(qFromLittleEndian<qint64>(frame.constData() + 18));
    }
    // Positions are at least 30 ms apart.
    for (int i = 1; i < sentMs.size(); ++i)
        QVERIFY(sentMs.at(i) - sentMs.at(i - 1) >= 30);
    QVERIFY(qAbs(sentMs.last() - QDateTime::currentMSecsSinceEpoch()) < 5000);
}

void TestClientsManager::noMousePositionWithoutScreen()
{
    Streaming streaming;
    streaming.manager.setCapturedScreenName("no such screen");
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    // Ten frames show that the loop ran many passes, yet no position was sent for an unknown
    // screen name.
    QTRY_VERIFY(streaming.frameCount() >= 10); // many passes went by
    QCOMPARE(countWithTag(streaming.video->frames, "MOUSEPOS"), 0);
}

void TestClientsManager::remoteInput_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("callbacks");

    QTest::newRow("absolute mouse") << QByteArray("MOUS_EVENTxy") << true
                                    << QStringList{"mouse absolute MOUS_EVENTxy"} << 1;
    QTest::newRow("relative mouse") << QByteArray("RPOS_EVENTxy") << true
                                    << QStringList{"mouse relative RPOS_EVENTxy"} << 0;
    QTest::newRow("keyboard") << QByteArray("KEYB_EVENTk") << true << QStringList{"keyboard KEYB_EVENTk"}
                              << 0;
    QTest::newRow("touch") << QByteArray("TACT_EVENTt") << true << QStringList{"touch TACT_EVENTt"} << 1;
    QTest::newRow("mouse while not allowed") << QByteArray("MOUS_EVENTxy") << false << QStringList{} << 0;
    QTest::newRow("keyboard while not allowed") << QByteArray("KEYB_EVENTk") << false << QStringList{} << 0;
    QTest::newRow("tag in lower case") << QByteArray("mous_eventxy") << true << QStringList{} << 0;
    QTest::newRow("unknown tag") << QByteArray("SOMETHING x") << true << QStringList{} << 0;
}

// Calls computeMessage directly on a default ClientConnexion, with no loop or sockets. Tags are
// case-sensitive. The received-input callback fires only for absolute mouse and touch packets, as
// the data rows set out.
void TestClientsManager::remoteInput()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, allowed);
    QFETCH(QStringList, calls);
    QFETCH(int, callbacks);
    RecordingRemoteInput input;
    ClientsManager manager;
    manager.setMouseKeyboard(&input);
    manager.remoteInteractionActived(allowed);
    int callbackCount = 0;
    manager.setInputReceivedCallback([&callbackCount] { ++callbackCount; });
    ClientConnexion connection;
    manager.computeMessage(&connection, packet);
    QCOMPARE(input.calls(), calls);
    QCOMPARE(callbackCount, callbacks);
}

void TestClientsManager::serverDisconnectEndsConnection()
{
    Streaming streaming;
    // Input is turned off, yet the disconnect must still be handled, because it is not treated as
    // remote input.
    streaming.manager.remoteInteractionActived(false); // honoured all the same
    QVERIFY(streaming.connect());
    QVERIFY(streaming.manager.isStreaming());
    // Sent on the controls socket only. The test expects the manager to echo it as the last frame
    // on both sockets, close both, and drop the connection.
    streaming.peer.send(streaming.controlsIndex(), framed(Disconnect));
    QTRY_VERIFY(streaming.video->closed && streaming.controls->closed);
    QCOMPARE(streaming.video->frames.last(), Disconnect);
    QCOMPARE(streaming.controls->frames.last(), Disconnect);
    QTRY_VERIFY(!streaming.manager.isStreaming());
    QCOMPARE(streaming.manager.connectionCount(), 0);
}

void TestClientsManager::framesGoToEveryConnection()
{
    Streaming streaming;
    RawStreamPeer second;
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    QTRY_VERIFY(streaming.frameCount() >= 5);
    // A second peer with client id 8 joins while frames already flow to the first.
    streaming.manager.addClient(QHostAddress(QHostAddress::LocalHost), second.port(), 8, false);
    QTRY_COMPARE(second.connectionCount(), 2);
    QTRY_VERIFY(withRole(second, VideoRole) &&
                countWithTag(withRole(second, VideoRole)->frames, "FRAME") >= 20);
    // The loop is stopped before the frame lists are read, so they no longer change while
    // iterated.
    streaming.manager.stop();
    streaming.manager.wait();
    // Each room: a key frame first, then every frame in order (a decodable chain); the room that
    // joined later starts from a key frame asked for when its stream opened.
    for (RawStreamPeer::Connection* video : {streaming.video, withRole(second, VideoRole)}) {
        int previousId = -1;
        for (const QByteArray& frame : qAsConst(video->frames)) {
            if (!frame.startsWith("FRAME"))
                continue;
            // Skips the 10-byte tag, drops anything after '.', and splits on '-'. For
            // "frame-12-key", name[1] is 12 and the third part marks a key frame. Any frame that
            // is not the one right after its predecessor, and the first one (previousId -1), must
            // be a key frame.
            const QList<QByteArray> name = frame.mid(10, 32).split('.').first().split('-');
            const int id = name.at(1).toInt();
            if (previousId < 0 || id != previousId + 1)
                QVERIFY2(name.size() > 2, qPrintable(QString("frame %1 after %2").arg(id).arg(previousId)));
            previousId = id;
        }
    }
    QVERIFY(streaming.encoder.keyFrameRequests() >= 1);
}

void TestClientsManager::closedPortDisappears()
{
    // The peer is destroyed at the end of the block, so its port is closed and a connection to it
    // is refused.
    quint16 closedPort = 0;
    {
        RawStreamPeer peer;
        closedPort = peer.port();
    }
    FakeImageCompressor encoder;
    ClientsManager manager;
    manager.setImageCompressor(&encoder);
    QVERIFY(!manager.isStreaming());
    // Added before the loop runs: a refused loopback connection fails at once, and a running
    // loop could remove it before the first look.
    manager.addClient(QHostAddress(QHostAddress::LocalHost), closedPort, 1, true);
    // Counts as streaming as soon as the client is added, before any socket is tried.
    QVERIFY(manager.isStreaming());
    manager.startLoop();
    QTRY_VERIFY_WITH_TIMEOUT(!manager.isStreaming(), 5000);
    manager.stop();
    manager.wait();
}

void TestClientsManager::boundedInputPerPass()
{
    PassRecordingInput input;
    Streaming streaming;
    streaming.allowInput(&input);
    QVERIFY(streaming.connect());
    QList<QByteArray> keys;
    // 200 keys cycling through codes 65 to 90, so a reordering would show in the comparison.
    for (int i = 0; i < 200; ++i)
        keys.append(key(quint16(65 + i % 26)));
    streaming.peer.send(streaming.controlsIndex(), framedAll(keys));
    QTRY_COMPARE(input.packets().size(), keys.size());
    QCOMPARE(input.packets(), keys); // none lost, none reordered
    // Groups packets by the pass that injected them. Each pass may inject at most
    // kMaxPacketsPerPass.
    QMap<qint64, int> perPass;
    for (qint64 pass : input.passes())
        ++perPass[pass];
    for (int count : qAsConst(perPass))
        QVERIFY2(count <= ClientsManager::kMaxPacketsPerPass, qPrintable(QString::number(count)));
}

void TestClientsManager::lockFreeWhileInjecting()
{
    PassRecordingInput input;
    Streaming streaming;
    streaming.allowInput(&input);
    QVERIFY(streaming.connect());
    input.holdNextKey();
    streaming.peer.send(streaming.controlsIndex(), framed(key(65)));
    // From here on the manager's thread is blocked inside handleKeyboardEvent.
    QTRY_VERIFY(input.isHolding());
    // What the GUI thread calls must not wait for the display server.
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(streaming.manager.connectionCount(), 1);
    QVERIFY(streaming.manager.isStreaming());
    const qint64 waitedMs = waited.elapsed();
    // Released before the check, so a failing check does not leave the manager's thread blocked
    // until the 5 s timeout.
    input.release();
    QVERIFY2(waitedMs < 1000, qPrintable(QString::number(waitedMs)));
}

void TestClientsManager::floodJoinedWhileInjectionWaits()
{
    PassRecordingInput input;
    Streaming streaming;
    streaming.allowInput(&input);
    QVERIFY(streaming.connect());
    input.holdNextKey();
    streaming.peer.send(streaming.controlsIndex(), framed(key(65)));
    QTRY_VERIFY(input.isHolding());
    // While the first key is being injected: 1000 wheel turns of a tenth of a line, 500 moves
    // and a key.
    QList<QByteArray> flood;
    for (int i = 0; i < 1000; ++i)
        flood.append(RemoteInputPackets::mouse("MOUS_EVENT", 3, 0, 6.0f, 0));
    for (int i = 1; i <= 500; ++i)
        flood.append(RemoteInputPackets::mouse("MOUS_EVENT", 0, 0, float(i) / 500, 0.25f));
    flood.append(key(66));
    streaming.peer.send(streaming.controlsIndex(), framedAll(flood));
    // Most or all of it comes in while the first key waits, and joins what waits.
    QTest::qWait(500);
    input.release();
    // Waits for the last key: everything before it has then been injected.
    QTRY_VERIFY(!input.packets().isEmpty() && input.packets().last() == key(66));
    const QList<QByteArray> injected = input.packets();
    QCOMPARE(injected.first(), key(65));
    // Fewer than 100 injections out of 1502 packets: the waiting wheel packets and moves must have
    // been merged.
    QVERIFY2(injected.size() < 100, qPrintable(QString::number(injected.size())));
    float wheelAmount = 0;
    int lastWheel = -1;
    int firstMove = injected.size();
    // Skips the first and last packets, the two keys, so only mouse packets are decoded.
    for (int i = 1; i < injected.size() - 1; ++i) {
        const MouseEventPacket event = decodeMouseEventPacket(injected.at(i));
        if (event.eventType == 3) {
            wheelAmount += event.x;
            lastWheel = i;
        } else {
            firstMove = std::min(firstMove, i);
        }
    }
    // 1000 wheel packets of 6.0 each add up to 6000.
    QCOMPARE(wheelAmount, 6000.0f);                             // the amounts add up
    QVERIFY(lastWheel < firstMove);                             // nothing reordered
    // flood.at(1499) is the 500th move, so only the last position is expected among the merged
    // moves.
    QCOMPARE(injected.at(injected.size() - 2), flood.at(1499)); // the newest position wins
}

void TestClientsManager::keyFrameAfterServerStoppedReading()
{
    Streaming streaming;
    // 256 KiB frames fill the socket buffers quickly once the peer stops reading, so frames start
    // being skipped soon.
    streaming.encoder.setFrameBytes(256 * 1024);
    QVERIFY(streaming.connect());
    streaming.encoder.setEndless(true); // from frame 0 on: nothing queued before the connection
    QTRY_VERIFY(streaming.frameCount() >= 3);
    streaming.peer.setReading(streaming.videoIndex(), false);
    QTRY_VERIFY(streaming.manager.framesSkipped() > 0);
    streaming.peer.setReading(streaming.videoIndex(), true);
    // Frames flow again: the first one after the gap is a key frame.
    QTRY_VERIFY(countWithTag(streaming.video->frames, "FRAME     frame-") >
                countWithTag(streaming.video->frames, "FRAME     frame-0-key") + 20);
    int previousId = -1;
    int laterKeyFrames = 0;
    for (const QByteArray& frame : qAsConst(streaming.video->frames)) {
        if (!frame.startsWith("FRAME"))
            continue;
        const QList<QByteArray> name = frame.mid(10, 32).split('.').first().split('-');
        const int id = name.at(1).toInt();
        const bool keyFrame = name.size() > 2;
        // Any key frame after frame 0 must be one asked for after the gap; the test expects at
        // least one.
        if (id > 0 && keyFrame)
            ++laterKeyFrames;
        // A jump in ids means frames were skipped, and the frame after a jump must be a key frame.
        if (id != previousId + 1) {
            QVERIFY2(keyFrame, qPrintable(QString("frame %1 after %2").arg(id).arg(previousId)));
        }
        previousId = id;
    }
    QVERIFY(laterKeyFrames > 0);
}

void TestClientsManager::firstFrameAfterSlowOpeningIsAKeyFrame()
{
    Streaming streaming;
    streaming.useVirtualTime();
    streaming.encoder.setEndless(true); // frame 0, a key frame, waits before the server opens the stream
    streaming.manager.startLoop();
    streaming.manager.addClient(QHostAddress(QHostAddress::LocalHost), streaming.peer.port(), 7, true);
    QTRY_COMPARE(streaming.peer.connectionCount(), 2);
    // Passes run meanwhile; nothing they queue would survive the opening.
    QVERIFY(streaming.runPasses(300 / ClientsManager::kPassSleepMs));
    for (int i = 0; i < 2; ++i)
        streaming.peer.send(i, framed("HELLO"));
    QVERIFY(streaming.runPassesUntil([&] {
        return withRole(streaming.peer, VideoRole) &&
               countWithTag(withRole(streaming.peer, VideoRole)->frames, "FRAME") >= 3;
    }));
    // Checks only the first FRAME and then stops.
    for (const QByteArray& frame : qAsConst(withRole(streaming.peer, VideoRole)->frames)) {
        if (frame.startsWith("FRAME")) {
            QVERIFY2(frame.mid(10, 32).contains("-key"), frame.mid(10, 32).constData());
            break;
        }
    }
}

// QTEST_MAIN with QtGui creates the application object that QGuiApplication::primaryScreen()
// needs.
QTEST_MAIN(TestClientsManager)
#include "tst_clientsmanager.moc"
