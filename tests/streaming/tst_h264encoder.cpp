#include "H264NalUnits.h"
#include "streaming/H264Encoder.h"

#include <QtTest>

#include <cstring>
#include <random>

#include <sched.h>

// The encoder's rate on virtual time: pictures carry capture times as if they came at a given
// rate, as fast as the encoder takes them.
class TestH264Encoder : public QObject
{
    Q_OBJECT
private slots:
    void bitRateHeldAtFrameRateReached_data();
    void bitRateHeldAtFrameRateReached();
    void largeScreenFramesFitTheBuffer();
    void slicesFollowTheUsableProcessors_data();
    void slicesFollowTheUsableProcessors();
};

namespace {

void fillWithNoise(QByteArray& picture, std::mt19937& noise)
{
    for (int offset = 0; offset + 4 <= picture.size(); offset += 4) {
        const quint32 value = noise();
        std::memcpy(picture.data() + offset, &value, 4);
    }
}

// Restricts the calling thread to its first `count` allowed processors while it lives.
class ProcessorLimit
{
public:
    explicit ProcessorLimit(int count)
    {
        sched_getaffinity(0, sizeof saved, &saved);
        cpu_set_t limited;
        CPU_ZERO(&limited);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &limited);
                ++kept;
            }
        }
        applied = kept == count && sched_setaffinity(0, sizeof limited, &limited) == 0;
    }
    ~ProcessorLimit() { sched_setaffinity(0, sizeof saved, &saved); }
    bool applied = false;

private:
    cpu_set_t saved;
};

} // namespace

void TestH264Encoder::bitRateHeldAtFrameRateReached_data()
{
    QTest::addColumn<int>("framesPerSecond");
    QTest::addColumn<int>("bytesPerPixel");

    QTest::newRow("20 per second") << 20 << 3;
    QTest::newRow("30 per second") << 30 << 3;
    QTest::newRow("60 per second, 32-bit pixels") << 60 << 4;
}

void TestH264Encoder::bitRateHeldAtFrameRateReached()
{
    QFETCH(int, framesPerSecond);
    QFETCH(int, bytesPerPixel);
    // Noise asks for far more than the rate at this size, so the rate control decides.
    constexpr int Width = 640;
    constexpr int Height = 360;
    constexpr int MeasuredSeconds = 10;
    H264Encoder encoder;
    QVERIFY(encoder.open(Width, Height));
    QByteArray picture(Width * Height * bytesPerPixel, Qt::Uninitialized);
    std::mt19937 noise(7);
    qint64 measuredBytes = 0;
    int largestKeyFrame = 0;
    int largestFrame = 0;
    int keyFrames = 0;
    // One second to settle, then ten measured.
    const int pictures = framesPerSecond * (1 + MeasuredSeconds);
    for (int i = 0; i < pictures; ++i) {
        fillWithNoise(picture, noise);
        const QByteArray frame = encoder.encode(picture.constData(), Width * bytesPerPixel,
                                                5000 + qint64(i) * 1000 / framesPerSecond);
        QVERIFY(!frame.isEmpty()); // one packet per picture, at once
        if (i < framesPerSecond)
            continue;
        measuredBytes += frame.size();
        largestFrame = qMax(largestFrame, int(frame.size()));
        if (encoder.lastPacketIsKeyFrame()) {
            ++keyFrames;
            largestKeyFrame = qMax(largestKeyFrame, int(frame.size()));
        }
    }
    const double bitsPerSecond = double(measuredBytes) * 8 / MeasuredSeconds;
    QVERIFY2(qAbs(bitsPerSecond - H264Encoder::kBitRate) <= 0.1 * H264Encoder::kBitRate,
             qPrintable(QString("%1 bit/s").arg(bitsPerSecond)));
    QVERIFY(keyFrames >= 1);
    QVERIFY2(largestKeyFrame <= H264Encoder::kKeyFrameBufferBits / 8,
             qPrintable(QString::number(largestKeyFrame)));
    QVERIFY2(largestFrame <= H264Encoder::kKeyFrameBufferBits / 8, qPrintable(QString::number(largestFrame)));
}

void TestH264Encoder::largeScreenFramesFitTheBuffer()
{
    // A 4K screen of noise: pictures whose every frame presses against the buffer. Few of
    // them, at a slow rate, since each takes about a tenth of a second to encode; too few for
    // the rate control to reach the rate, but enough to show a frame that would not fit or a
    // second that would go over the rate.
    constexpr int Width = 3840;
    constexpr int Height = 2160;
    constexpr int FramesPerSecond = 10;
    constexpr int Seconds = 4;
    H264Encoder encoder;
    QVERIFY(encoder.open(Width, Height));
    QByteArray picture(Width * Height * 4, Qt::Uninitialized);
    std::mt19937 noise(11);
    qint64 secondBytes = 0;
    int keyFrames = 0;
    for (int i = 0; i < FramesPerSecond * Seconds; ++i) {
        fillWithNoise(picture, noise);
        const QByteArray frame =
            encoder.encode(picture.constData(), Width * 4, 5000 + qint64(i) * 1000 / FramesPerSecond);
        QVERIFY(!frame.isEmpty());
        QVERIFY2(frame.size() <= H264Encoder::kKeyFrameBufferBits / 8,
                 qPrintable(QString("picture %1: %2 bytes").arg(i).arg(frame.size())));
        keyFrames += encoder.lastPacketIsKeyFrame() ? 1 : 0;
        secondBytes += frame.size();
        if ((i + 1) % FramesPerSecond == 0) {
            QVERIFY2(
                secondBytes * 8 <= 1.1 * H264Encoder::kBitRate,
                qPrintable(QString("%1 bit in second %2").arg(secondBytes * 8).arg(i / FramesPerSecond)));
            secondBytes = 0;
        }
    }
    QVERIFY(keyFrames >= 2); // the largest frames were among them
}

void TestH264Encoder::slicesFollowTheUsableProcessors_data()
{
    QTest::addColumn<int>("processors");

    QTest::newRow("one processor (taskset -c 0)") << 1;
    QTest::newRow("two processors") << 2;
}

// One slice per encoder thread: a thread the process cannot run in parallel only costs bits and
// a switch on every picture.
void TestH264Encoder::slicesFollowTheUsableProcessors()
{
    QFETCH(int, processors);
    const ProcessorLimit limit(processors);
    if (!limit.applied)
        QSKIP("this machine lets the test use fewer processors");
    H264Encoder encoder;
    QVERIFY(encoder.open(640, 368));
    QByteArray picture(640 * 368 * 4, Qt::Uninitialized);
    std::mt19937 noise(3);
    fillWithNoise(picture, noise);
    const QByteArray frame = encoder.encode(picture.constData(), 640 * 4, 0);
    QVERIFY(encoder.lastPacketIsKeyFrame());
    QCOMPARE(nalUnitTypes(frame).count(NalIdrSlice), processors);
}

QTEST_APPLESS_MAIN(TestH264Encoder)
#include "tst_h264encoder.moc"
