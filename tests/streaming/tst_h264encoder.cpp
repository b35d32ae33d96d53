#include "streaming/H264Encoder.h"

#include <QtTest>

#include <cstring>
#include <random>

// The encoder's rate on virtual time: pictures carry capture times as if they came at a given
// rate, as fast as the encoder takes them.
class TestH264Encoder : public QObject
{
    Q_OBJECT
private slots:
    void bitRateHeldAtFrameRateReached_data();
    void bitRateHeldAtFrameRateReached();
};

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
    int keyFrames = 0;
    // One second to settle, then ten measured.
    const int pictures = framesPerSecond * (1 + MeasuredSeconds);
    for (int i = 0; i < pictures; ++i) {
        for (int offset = 0; offset + 4 <= picture.size(); offset += 4) {
            const quint32 value = noise();
            std::memcpy(picture.data() + offset, &value, 4);
        }
        const QByteArray frame = encoder.encode(picture.constData(), Width * bytesPerPixel,
                                                5000 + qint64(i) * 1000 / framesPerSecond);
        QVERIFY(!frame.isEmpty()); // one packet per picture, at once
        if (i < framesPerSecond)
            continue;
        measuredBytes += frame.size();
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
}

QTEST_APPLESS_MAIN(TestH264Encoder)
#include "tst_h264encoder.moc"
