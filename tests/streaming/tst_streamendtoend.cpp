#include "PatternWindow.h"
#include "RecordingRemoteInput.h"
#include "emulator/StreamReceiver.h"
#include "streaming/Quorvi.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>

// The facade streams the X server's screen to room emulators in this process.
class TestStreamEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void decodedPictureMatchesScreen();
    void changedPartReachesTheRoom();
    void pauseAndRestart();
    void twoRoomsEachGetFrames();
    void twoRoomsDecodeEveryFrame();
    void pacedRoomRecoversAtOnce();
    void slowOpeningRoomGetsKeyFrameFirst();
    void closedPortStopsStreaming();
    void roomDisconnectEndsStream();
    void stopSendsDisconnectAndClearsPause();
    void remoteInputReachesHandler();

private:
    std::unique_ptr<PatternWindow> m_window;
    QImage m_expected;
    // Keeps the screen moving, so that the client streams at its full rate: a still screen is
    // only refreshed once a second.
    QTimer m_ticker;
    int m_tick = 0;
};

namespace {

// A corner of 2 x 2 pixels changes with every tick: little enough not to matter to the
// comparisons of whole pictures.
const QRect TickCorner(0, 0, 2, 2);

void paintBars(QPainter& painter, const QSize& size)
{
    const QList<QColor> bars{Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                             Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    const int barWidth = size.width() / bars.size();
    for (int i = 0; i < bars.size(); ++i)
        painter.fillRect(QRect(i * barWidth, 0, barWidth, size.height() / 2), bars.at(i));
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, QColor(20, 40, 60));
    gradient.setColorAt(1, QColor(230, 200, 170));
    painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2), gradient);
}

// Peak signal-to-noise ratio over the three colour channels, in dB.
double psnr(const QImage& expected, const QImage& actual)
{
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    double squaredError = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(rowA[x]) - qRed(rowB[x]);
            const int dg = qGreen(rowA[x]) - qGreen(rowB[x]);
            const int db = qBlue(rowA[x]) - qBlue(rowB[x]);
            squaredError += dr * dr + dg * dg + db * db;
        }
    }
    const double meanSquaredError = squaredError / (3.0 * a.width() * a.height());
    return meanSquaredError == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / meanSquaredError);
}

struct Room
{
    StreamReceiver receiver;
    Room() { receiver.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    qint64 decoded() const { return receiver.statistics().framesDecoded; }
    qint64 received() const { return receiver.statistics().framesReceived; }
};

// Runs the event loop for ms without the pauses of QTest::qWait, so that the room reads and
// decodes each frame as it comes and the times below are the arrival times.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(qMax(0, ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// When the room decoded each picture. The typical interval between frames says how often the
// client sends them and does not move when a loaded computer stalls now and then, where a
// count of frames in one second follows every stall.
struct DecodeTimes
{
    QElapsedTimer clock;
    QVector<double> atMs;
    explicit DecodeTimes(StreamReceiver& receiver)
    {
        clock.start();
        QObject::connect(&receiver, &StreamReceiver::pictureDecoded, &receiver,
                         [this] { atMs.append(clock.nsecsElapsed() / 1e6); });
    }
    double nowMs() const { return clock.nsecsElapsed() / 1e6; }
    // The typical interval between the frames decoded from fromMs to toMs: the mean of the
    // middle half of the intervals; -1 with fewer than 4. A capture that starts late on a loaded
    // computer makes one interval long and the next short, which moves a median by a few
    // milliseconds from run to run; the middle half keeps both and leaves out the stalls.
    double typicalIntervalMs(double fromMs, double toMs) const
    {
        QVector<double> intervals;
        for (int i = 1; i < atMs.size(); ++i) {
            if (atMs.at(i - 1) >= fromMs && atMs.at(i) <= toMs)
                intervals.append(atMs.at(i) - atMs.at(i - 1));
        }
        if (intervals.size() < 3)
            return -1;
        std::sort(intervals.begin(), intervals.end());
        const int first = intervals.size() / 4;
        const int last = intervals.size() - intervals.size() / 4;
        return std::accumulate(intervals.begin() + first, intervals.begin() + last, 0.0) / (last - first);
    }
    // The first frame decoded after fromMs; -1 if none.
    double firstAfter(double fromMs) const
    {
        for (const double at : atMs) {
            if (at > fromMs)
                return at;
        }
        return -1;
    }
};

// Frames the room receives in the next periodMs, per second.
double framesPerSecond(const Room& room, int periodMs)
{
    const qint64 before = room.received();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(periodMs); // real time: measures the real pipeline's rate
    return double(room.received() - before) * 1000.0 / double(timer.elapsed());
}

} // namespace

void TestStreamEndToEnd::initTestCase()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_window = std::make_unique<PatternWindow>(screen, paintBars);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_expected = QImage(screen.size() / 4 * 4, QImage::Format_RGB32);
    QPainter painter(&m_expected);
    paintBars(painter, screen.size());
    m_ticker.setInterval(5);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        const int shade = (++m_tick * 37) % 256;
        m_window->setPainter([shade](QPainter& painter, const QSize& size) {
            paintBars(painter, size);
            painter.fillRect(TickCorner, QColor(shade, 255 - shade, shade / 2));
        });
    });
}

void TestStreamEndToEnd::init()
{
    m_window->setPainter(paintBars);
    m_ticker.start();
}

void TestStreamEndToEnd::decodedPictureMatchesScreen()
{
    Room room;
    Quorvi quorvi;
    QVERIFY(!quorvi.isStreaming());
    quorvi.setStreamedScreen(0);
    QCOMPARE(quorvi.getStreamedScreenWidth(), QGuiApplication::primaryScreen()->geometry().width());
    quorvi.start();
    QVERIFY(!quorvi.isStreaming());
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 42, true);
    QVERIFY(quorvi.isStreaming());
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 10, 20000);
    const StreamStatistics statistics = room.receiver.statistics();
    QCOMPARE(statistics.videoConnections, 1);
    QCOMPARE(statistics.controlsConnections, 1);
    QCOMPARE(statistics.codec, 1);
    QCOMPARE(statistics.decodeErrors, 0);
    QVERIFY(statistics.keyFrames >= 1);
    QCOMPARE(QSize(statistics.width, statistics.height), m_expected.size());
    QTRY_VERIFY(room.receiver.statistics().mousePositions > 0);
    // 30 dB: colour bars through 4:2:0 chroma and a 5 Mbit/s stream, far above a wrong picture.
    const double quality = psnr(m_expected, room.receiver.lastPicture());
    QVERIFY2(quality >= 30.0, qPrintable(QString("PSNR %1 dB").arg(quality)));
    quorvi.stop();
    QVERIFY(!quorvi.isStreaming());
}

// On a still screen, a rectangle drawn at odd coordinates reaches the room at once rather than
// with the next refresh, and the room's picture shows it.
void TestStreamEndToEnd::changedPartReachesTheRoom()
{
    m_ticker.stop();
    m_window->setPainter(paintBars);
    Room room;
    DecodeTimes times(room.receiver);
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 42, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 1, 20000);
    // Settled: the bars and nothing else.
    QTRY_VERIFY_WITH_TIMEOUT(psnr(m_expected, room.receiver.lastPicture()) >= 30.0, 5000);
    runEventsFor(300);

    const QRect drawn(37, 61, 45, 29);
    const QColor colour(250, 20, 200);
    QImage expected = m_expected;
    QPainter(&expected).fillRect(drawn, colour);
    const double drawnAtMs = times.nowMs();
    m_window->setPainter([&](QPainter& painter, const QSize& size) {
        paintBars(painter, size);
        painter.fillRect(drawn, colour);
    });
    const auto showsDrawing = [&] {
        const QImage picture = room.receiver.lastPicture();
        // Inside its edges, which share chroma samples with the bars around it.
        const QRect inner = drawn.adjusted(1, 1, -1, -1);
        return psnr(expected.copy(inner), picture.copy(inner)) >= 30.0 && psnr(expected, picture) >= 30.0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(showsDrawing(), 5000);
    const double seenMs = times.atMs.isEmpty() ? -1 : times.atMs.last();
    // Well before the refresh a second later would have brought it.
    QVERIFY2(seenMs - drawnAtMs < 500,
             qPrintable(QString("shown %1 ms after the drawing").arg(seenMs - drawnAtMs)));
    quorvi.stop();
    QCOMPARE(room.receiver.statistics().decodeErrors, qint64(0));
}

void TestStreamEndToEnd::pauseAndRestart()
{
    Room room;
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 3, 20000);
    quorvi.pause();
    QVERIFY(quorvi.isPaused());
    QTRY_COMPARE(room.receiver.statistics().pauses, qint64(1));
    const qint64 decodedAtPause = room.decoded();
    QTest::qWait(500); // real time: the real pipeline would keep sending about 40 frames per second
    QCOMPARE(room.decoded(), decodedAtPause);
    quorvi.restart();
    QVERIFY(!quorvi.isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= decodedAtPause + 3, 10000);
    QCOMPARE(room.receiver.statistics().pauses, qint64(1));
    quorvi.stop();
}

void TestStreamEndToEnd::twoRoomsEachGetFrames()
{
    Room first;
    Room second;
    // The first room reports a backlog it cannot catch up with: after its first frames the
    // manager holds its frames back and gives them to the second connection.
    first.receiver.setFeedback(StreamReceiver::Feedback::PendingFrames);
    first.receiver.setPendingFrameReport(28);
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", first.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(first.decoded() >= 1, 20000);
    quorvi.streamTo("127.0.0.1", second.receiver.port(), 2, true);
    QTRY_VERIFY_WITH_TIMEOUT(second.decoded() >= 5, 20000);
    QVERIFY(first.decoded() >= 1);
    // The second room joined in the middle of a group of pictures: its stream starts with a
    // key frame all the same.
    for (const Room* room : {&first, &second}) {
        QCOMPARE(room->receiver.statistics().decodeErrors, qint64(0));
        QCOMPARE(room->receiver.statistics().framesBeforeKeyFrame, qint64(0));
    }
    quorvi.stop();
}

void TestStreamEndToEnd::twoRoomsDecodeEveryFrame()
{
    Room first;
    Room second;
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", first.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(first.decoded() >= 5, 20000);
    quorvi.streamTo("127.0.0.1", second.receiver.port(), 2, true);
    QTRY_VERIFY_WITH_TIMEOUT(second.decoded() >= 30 && first.decoded() >= 60, 20000);
    quorvi.stop();
    QTRY_COMPARE(first.receiver.openConnectionCount() + second.receiver.openConnectionCount(), 0);
    for (const Room* room : {&first, &second}) {
        // The last frames may still wait to be decoded.
        QTRY_COMPARE(room->receiver.statistics().framesDecoded, room->receiver.statistics().framesReceived);
        QCOMPARE(room->receiver.statistics().decodeErrors, qint64(0));
        QCOMPARE(room->receiver.statistics().framesBeforeKeyFrame, qint64(0));
    }
}

void TestStreamEndToEnd::pacedRoomRecoversAtOnce()
{
    // A room that reports 5 pending frames for 2 s (2 x 60 ms before each frame), then 0. The
    // same facade then streams to a second room, which must start at the full rate. "Full
    // rate": frames at least 90 % as often as in the unpaced second of the same run, compared
    // as typical intervals (plus 1 ms for the arrival times' jitter).
    Room room;
    room.receiver.setFeedback(StreamReceiver::Feedback::PendingFrames);
    room.receiver.setPendingFrameReport(0);
    DecodeTimes times(room.receiver);
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 10, 20000);
    const double unpacedFrom = times.nowMs();
    runEventsFor(1000);
    const double unpaced = times.typicalIntervalMs(unpacedFrom, times.nowMs());
    QVERIFY2(unpaced > 0, "no frames before the pacing");
    const auto fullRate = [unpaced](double intervalMs) {
        return intervalMs > 0 && intervalMs <= unpaced / 0.9 + 1;
    };

    room.receiver.setPendingFrameReport(5);
    const double paced = framesPerSecond(room, 2000);
    QVERIFY2(paced <= 1000.0 / 120 + 1, qPrintable(QString("%1 frames/s while paced").arg(paced)));

    // The room answers the first frame after this with 0 pending; within the second from that
    // frame on the client is back at the full rate.
    const double caughtUpMs = times.nowMs();
    room.receiver.setPendingFrameReport(0);
    runEventsFor(1000);
    const double answered = times.firstAfter(caughtUpMs);
    QVERIFY2(answered > 0, "no frame after the room caught up");
    runEventsFor(int(answered + 1000 - times.nowMs()));
    const double recovered = times.typicalIntervalMs(answered, answered + 1000);
    qInfo("typical frame interval: %.1f ms unpaced, %.1f ms after the room caught up", unpaced, recovered);
    QVERIFY2(fullRate(recovered),
             qPrintable(QString("frames every %1 ms after the room caught up, every %2 ms before the pacing")
                            .arg(recovered)
                            .arg(unpaced)));
    QCOMPARE(room.receiver.statistics().decodeErrors, qint64(0));

    // Paced again, then a new stream of the same process.
    room.receiver.setPendingFrameReport(5);
    QTest::qWait(2000); // real time: the real pipeline runs paced at its real rate meanwhile
    quorvi.stop();
    Room next;
    DecodeTimes nextTimes(next.receiver);
    quorvi.start();
    quorvi.streamTo("127.0.0.1", next.receiver.port(), 2, true);
    QTRY_VERIFY_WITH_TIMEOUT(next.decoded() >= 1, 20000);
    const double startMs = nextTimes.atMs.first();
    runEventsFor(int(startMs + 1000 - nextTimes.nowMs()));
    const double fresh = nextTimes.typicalIntervalMs(startMs, startMs + 1000);
    qInfo("typical frame interval of a new stream: %.1f ms", fresh);
    QVERIFY2(
        fullRate(fresh),
        qPrintable(QString("frames every %1 ms at the start, every %2 ms before").arg(fresh).arg(unpaced)));
    quorvi.stop();
}

void TestStreamEndToEnd::slowOpeningRoomGetsKeyFrameFirst()
{
    Room room;
    room.receiver.setOpeningDelayMs(300);
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 5, 20000);
    QCOMPARE(room.receiver.statistics().framesBeforeKeyFrame, qint64(0));
    QCOMPARE(room.receiver.statistics().decodeErrors, qint64(0));
    quorvi.stop();
}

void TestStreamEndToEnd::closedPortStopsStreaming()
{
    quint16 closedPort = 0;
    {
        QTcpServer server;
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        closedPort = server.serverPort();
    }
    Quorvi quorvi;
    // The connection is added before the loops run: a refused loopback connection fails at
    // once, and a running manager could drop it before the first look.
    quorvi.streamTo("127.0.0.1", closedPort, 1, true);
    QVERIFY(quorvi.isStreaming());
    quorvi.start();
    QTRY_VERIFY_WITH_TIMEOUT(!quorvi.isStreaming(), 5000);
    quorvi.stop();
}

void TestStreamEndToEnd::roomDisconnectEndsStream()
{
    Room room;
    Quorvi quorvi;
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 1, 20000);
    room.receiver.disconnectAll();
    QTRY_VERIFY_WITH_TIMEOUT(!quorvi.isStreaming(), 5000);
    // The client answers on both sockets, since stopping a streaming socket says goodbye.
    QTRY_COMPARE(room.receiver.statistics().disconnectsReceived, qint64(2));
    quorvi.stop();
}

void TestStreamEndToEnd::stopSendsDisconnectAndClearsPause()
{
    Room room;
    Quorvi quorvi;
    quorvi.start();
    quorvi.start(); // a second start keeps the running threads
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() >= 1, 20000);
    quorvi.pause();
    quorvi.stop();
    QVERIFY(!quorvi.isPaused());
    QVERIFY(!quorvi.isStreaming());
    QTRY_COMPARE(room.receiver.statistics().disconnectsReceived, qint64(2));
    // Started again, the facade streams again.
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 2, true);
    const qint64 decodedBefore = room.decoded();
    QTRY_VERIFY_WITH_TIMEOUT(room.decoded() > decodedBefore, 20000);
    quorvi.stop();
}

void TestStreamEndToEnd::remoteInputReachesHandler()
{
    Room room;
    auto input = std::make_unique<RecordingRemoteInput>();
    RecordingRemoteInput* recorder = input.get();
    Quorvi quorvi(std::move(input));
    quorvi.setStreamedScreen(0);
    QCOMPARE(recorder->calls(), QStringList{"screen " + QGuiApplication::primaryScreen()->name()});
    int callbacks = 0;
    quorvi.setInputReceivedCallback([&callbacks] { ++callbacks; });
    quorvi.remoteInteractionActived(true);
    quorvi.start();
    quorvi.streamTo("127.0.0.1", room.receiver.port(), 1, true);
    QTRY_COMPARE_WITH_TIMEOUT(room.receiver.statistics().controlsConnections, 1, 20000);
    room.receiver.sendToRole("CONTROLS", QByteArray("MOUS_EVENT") + "abc");
    QTRY_COMPARE(recorder->calls().size(), 2);
    QCOMPARE(recorder->calls().at(1), QString("mouse absolute MOUS_EVENTabc"));
    QCOMPARE(callbacks, 1);
    quorvi.stop();
}

QTEST_MAIN(TestStreamEndToEnd)
#include "tst_streamendtoend.moc"
