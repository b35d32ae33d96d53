#include "FakeImageGrabber.h"
#include "H264NalUnits.h"
#include "streaming/ImageCompressorFFmpeg.h"
#include "support/VirtualClock.h"

#include <QtTest>

class TestImageCompressor : public QObject
{
    Q_OBJECT
private slots:
    void framesFollowPictures_data();
    void framesFollowPictures();
    void takesNothingWhileFrameWaits();
    void idleEncoderSleepsUntilAPicture();
    void codecIsH264();

private:
    ImageInfo takeFrame(ImageCompressorFFmpeg& encoder);
};

ImageInfo TestImageCompressor::takeFrame(ImageCompressorFFmpeg& encoder)
{
    if (!QTest::qWaitFor([&] { return encoder.hasFrameGenerated(); }, 5000))
        return ImageInfo();
    return encoder.getKeyframeGenerated();
}

void TestImageCompressor::framesFollowPictures_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<bool>>("requested"); // a key frame asked for before the picture
    QTest::addColumn<QList<bool>>("keyFrames");

    QTest::newRow("1364 x 768: key frame, then predicted frames")
        << QList<QSize>{{1364, 768}, {1364, 768}, {1364, 768}} << QList<bool>{false, false, false}
        << QList<bool>{true, false, false};
    QTest::newRow("size change: key frame of the new size")
        << QList<QSize>{{320, 240}, {320, 240}, {640, 360}, {640, 360}}
        << QList<bool>{false, false, false, false} << QList<bool>{true, false, true, false};
    QTest::newRow("key frame on request, once")
        << QList<QSize>{{320, 240}, {320, 240}, {320, 240}, {320, 240}}
        << QList<bool>{false, false, true, false} << QList<bool>{true, false, true, false};
}

void TestImageCompressor::framesFollowPictures()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<bool>, requested);
    QFETCH(QList<bool>, keyFrames);
    FakeImageGrabber grabber;
    ImageCompressorFFmpeg encoder;
    encoder.setImageGrabber(&grabber);
    encoder.setTargetSize(QSize(100, 100)); // stored, never used
    const int lastFrameIdBefore = encoder.getLastFrameId();
    encoder.init();
    for (int i = 0; i < sizes.size(); ++i) {
        const int id = 7 + i;
        if (requested.at(i))
            encoder.requestKeyFrame();
        grabber.queuePicture(
            FakeImageGrabber::gradientPicture(id, sizes.at(i).width(), sizes.at(i).height()));
        const ImageInfo frame = takeFrame(encoder);
        QCOMPARE(frame.id, id);
        QCOMPARE(QSize(frame.width, frame.height), sizes.at(i));
        QCOMPARE(encoder.getLastKeyframeId(), id);
        QCOMPARE(encoder.getLastFrameId(), lastFrameIdBefore);
        const QList<int> nals = nalUnitTypes(frame.data);
        QCOMPARE(nals.contains(NalIdrSlice), keyFrames.at(i));
        QCOMPARE(nals.contains(NalSequenceParameterSet), keyFrames.at(i));
        QCOMPARE(frame.keyFrame, keyFrames.at(i));
        if (!keyFrames.at(i))
            QVERIFY(nals.contains(NalSlice));
    }
    encoder.stop();
}

void TestImageCompressor::takesNothingWhileFrameWaits()
{
    FakeImageGrabber grabber;
    ImageCompressorFFmpeg encoder;
    encoder.setImageGrabber(&grabber);
    for (int id = 0; id < 3; ++id)
        grabber.queuePicture(FakeImageGrabber::gradientPicture(id, 64, 48));
    encoder.init();
    QTRY_VERIFY(encoder.hasFrameGenerated());
    QTest::qWait(200); // an encoder that ran ahead would take the next picture meanwhile
    QCOMPARE(grabber.taken(), 1);
    QCOMPARE(encoder.getKeyframeGenerated().id, 0);
    // Taking frame 0 frees the slot: the encoder takes exactly one more picture and waits again.
    QTRY_VERIFY(encoder.hasFrameGenerated());
    QTest::qWait(200);
    QCOMPARE(grabber.taken(), 2);
    QCOMPARE(encoder.getKeyframeGenerated().id, 1);
    encoder.stop();
}

// Without a picture the encoder sleeps on its clock, a second at a time, until the grabber says
// a picture is ready or a stop comes: on a still screen it wakes about once per refresh.
void TestImageCompressor::idleEncoderSleepsUntilAPicture()
{
    FakeImageGrabber grabber;
    ImageCompressorFFmpeg encoder;
    auto clock = std::make_shared<VirtualClock>();
    std::atomic<int> waits{0};
    std::atomic<qint64> lastWaitMs{0};
    clock->onWait = [&](Clock::TimePoint deadline) {
        ++waits;
        lastWaitMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now()).count();
    };
    encoder.setClock(clock);
    encoder.setImageGrabber(&grabber);
    encoder.init();
    QVERIFY(clock->waitForWaiting(1));
    QCOMPARE(lastWaitMs.load(), qint64(1000));
    QTest::qWait(200); // the time stands still: an encoder that polled would wait again meanwhile
    QCOMPARE(waits.load(), 1);
    // Only the grabber's notice can end this wait before the clock moves.
    grabber.queuePicture(FakeImageGrabber::gradientPicture(5, 64, 48));
    QCOMPARE(takeFrame(encoder).id, 5);
    QVERIFY(clock->waitForWaiting(1));
    QElapsedTimer stopping;
    stopping.start();
    encoder.stop();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(clock->waitingCount(), 0);
}

void TestImageCompressor::codecIsH264()
{
    ImageCompressorFFmpeg encoder;
    QCOMPARE(int(encoder.GetCodec()), 1);
}

QTEST_GUILESS_MAIN(TestImageCompressor)
#include "tst_imagecompressor.moc"
