#include "emulator/StreamDecoder.h"
#include "emulator/StreamTimestampPattern.h"
#include "streaming/H264Encoder.h"
#include "streaming/PicturePacking.h"

#include <QPainter>
#include <QtTest>

// The pattern painted on a picture survives the H.264 encoder and decoder of the stream.
class TestStreamTimestampPattern : public QObject
{
    Q_OBJECT
private slots:
    void readsBackThroughCodec_data();
    void readsBackThroughCodec();
};

void TestStreamTimestampPattern::readsBackThroughCodec_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("painted");

    QTest::newRow("zero") << 0u << true;
    QTest::newRow("all bits") << 0xFFFFFFFFu << true;
    QTest::newRow("alternating") << 0xAAAAAAAAu << true;
    QTest::newRow("a time") << 0x8BCFE568u << true;
    QTest::newRow("no pattern on the screen") << 0u << false;
}

void TestStreamTimestampPattern::readsBackThroughCodec()
{
    QFETCH(quint32, value);
    QFETCH(bool, painted);
    const QPoint origin(8, 24);
    QImage image(640, 64, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 150));
    if (painted) {
        QPainter painter(&image);
        StreamTimestampPattern::paint(painter, origin, value);
    }
    QByteArray bgr(image.width() * image.height() * 3, '\0');
    packBgr24(image, bgr.data());
    H264Encoder encoder;
    QVERIFY(encoder.open(image.width(), image.height()));
    StreamDecoder decoder;
    const StreamDecoder::Result result =
        decoder.decode(encoder.encode(bgr.constData(), image.width() * 3, 0));
    QVERIFY(result.decoded);
    const std::optional<quint32> read =
        StreamTimestampPattern::read([&decoder](int x, int y) { return decoder.lumaAt(x, y); }, origin);
    QCOMPARE(read.has_value(), painted);
    if (painted)
        QCOMPARE(*read, value);
}

QTEST_GUILESS_MAIN(TestStreamTimestampPattern)
#include "tst_streamtimestamppattern.moc"
