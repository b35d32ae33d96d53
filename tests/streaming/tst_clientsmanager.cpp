#include "FakeImageCompressor.h"
#include "RawStreamPeer.h"
#include "RecordingRemoteInput.h"
#include "streaming/ClientsManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <QtTest>

namespace {

const QByteArray VideoRole = QByteArray::fromHex("53545245414d54595045564944454f");
const QByteArray ControlsRole = QByteArray::fromHex("53545245414d54595045434f4e54524f4c53");
const QByteArray Pause = QByteArray::fromHex("50415553452020202020");
const QByteArray Disconnect = QByteArray::fromHex("444953434f4e4e454354");

// The peer's connection that announced the given role, or null.
RawStreamPeer::Connection* withRole(RawStreamPeer& peer, const QByteArray& role)
{
    for (int i = 0; i < peer.connectionCount(); ++i) {
        if (peer.connection(i).frames.contains(role))
            return &peer.connection(i);
    }
    return nullptr;
}

int countWithTag(const QList<QByteArray>& frames, const QByteArray& tag)
{
    int count = 0;
    for (const QByteArray& frame : frames)
        count += frame.startsWith(tag) ? 1 : 0;
    return count;
}

QByteArray framed(const QByteArray& packet)
{
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(packet.size(), length.data());
    return length + packet;
}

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
        manager.setCursorSource([] { return QPoint(400, 300); });
    }
    ~Streaming()
    {
        manager.stop();
        manager.wait();
    }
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
    void framesGoToOneConnectionEach();
    void closedPortDisappears();
};

void TestClientsManager::headerPackets_data()
{
    QTest::addColumn<bool>("advancedMode");
    QTest::newRow("plain") << false;
    QTest::newRow("advanced") << true;
}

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
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    QTRY_VERIFY(streaming.frameCount() >= 3);
    streaming.manager.pause();
    QTRY_COMPARE(countWithTag(streaming.video->frames, Pause), 1);
    const int pauseAt = streaming.video->frames.indexOf(Pause);
    QTest::qWait(400); // no frame and no mouse position may follow the pause while it lasts
    const QList<QByteArray> afterPause = streaming.video->frames.mid(pauseAt + 1);
    QCOMPARE(countWithTag(afterPause, "FRAME") + countWithTag(afterPause, "MOUSEPOS"), 0);
    const int framesBeforeRestart = streaming.frameCount();
    streaming.manager.restart();
    QTRY_VERIFY(streaming.frameCount() > framesBeforeRestart + 2);
    QCOMPARE(countWithTag(streaming.video->frames, Pause), 1);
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

void TestClientsManager::feedbackHoldsFrames()
{
    QFETCH(QList<QByteArray>, feedback);
    QFETCH(bool, held);
    Streaming streaming;
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    QTRY_VERIFY(streaming.frameCount() >= 1);
    for (const QByteArray& packet : feedback)
        streaming.peer.send(1, framed(packet));
    QTest::qWait(600); // the feedback reaches the manager within a pass or two, even when loaded
    const int takenBefore = streaming.encoder.taken();
    QTest::qWait(400);
    QCOMPARE(streaming.encoder.taken() == takenBefore, held);
}

void TestClientsManager::pendingFramesSpaceFrames()
{
    Streaming streaming;
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    streaming.peer.send(0, framed(QByteArray::fromHex("50454e44494e4746524105000000")));
    QTest::qWait(300);
    const int alreadyTaken = streaming.encoder.taken();
    QTRY_VERIFY(streaming.encoder.taken() >= alreadyTaken + 4);
    const QList<qint64> times = streaming.encoder.takenAtMs().mid(alreadyTaken);
    // 5 pending frames: 3 too many, 2 x 60 ms before each frame.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times.at(i) - times.at(i - 1) >= 118,
                 qPrintable(QString::number(times.at(i) - times.at(i - 1))));
}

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
        QCOMPARE(frame.size(), 26);
        float x = 0, y = 0;
        const quint32 xBits = qFromLittleEndian<quint32>(frame.constData() + 10);
        const quint32 yBits = qFromLittleEndian<quint32>(frame.constData() + 14);
        memcpy(&x, &xBits, 4);
        memcpy(&y, &yBits, 4);
        QCOMPARE(x, float(screen.center().x() - screen.left()) / float(screen.width()));
        QCOMPARE(y, float(screen.center().y() - screen.top()) / float(screen.height()));
        sentMs.append(qFromLittleEndian<qint64>(frame.constData() + 18));
    }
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
    streaming.manager.remoteInteractionActived(false); // honoured all the same
    QVERIFY(streaming.connect());
    QVERIFY(streaming.manager.isStreaming());
    const int controlsIndex = streaming.peer.connection(0).frames.contains(ControlsRole) ? 0 : 1;
    streaming.peer.send(controlsIndex, framed(Disconnect));
    QTRY_VERIFY(streaming.video->closed && streaming.controls->closed);
    QCOMPARE(streaming.video->frames.last(), Disconnect);
    QCOMPARE(streaming.controls->frames.last(), Disconnect);
    QTRY_VERIFY(!streaming.manager.isStreaming());
    QCOMPARE(streaming.manager.connectionCount(), 0);
}

void TestClientsManager::framesGoToOneConnectionEach()
{
    Streaming streaming;
    RawStreamPeer second;
    streaming.encoder.setEndless(true);
    QVERIFY(streaming.connect());
    streaming.manager.addClient(QHostAddress(QHostAddress::LocalHost), second.port(), 8, false);
    QTRY_COMPARE(second.connectionCount(), 2);
    QTRY_VERIFY(streaming.encoder.taken() >= 20);
    streaming.manager.stop();
    streaming.manager.wait();
    QList<QByteArray> frames;
    for (RawStreamPeer* peer : {&streaming.peer, &second}) {
        for (int i = 0; i < peer->connectionCount(); ++i) {
            for (const QByteArray& frame : peer->connection(i).frames) {
                if (frame.startsWith("FRAME"))
                    frames.append(frame);
            }
        }
    }
    // Stopping drops what was still queued (at most 3 frames per connection), never more.
    QVERIFY(frames.size() <= streaming.encoder.taken());
    QVERIFY(frames.size() >= streaming.encoder.taken() - 6);
    QCOMPARE(QSet<QByteArray>(frames.begin(), frames.end()).size(), frames.size());
}

void TestClientsManager::closedPortDisappears()
{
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
    QVERIFY(manager.isStreaming());
    manager.startLoop();
    QTRY_VERIFY_WITH_TIMEOUT(!manager.isStreaming(), 5000);
    manager.stop();
    manager.wait();
}

QTEST_MAIN(TestClientsManager)
#include "tst_clientsmanager.moc"
