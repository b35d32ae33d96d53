#include "network/FrameDecoder.h"

#include <QtTest>

class FrameDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesFrames_data();
    void decodesFrames();
};

// Chunks arrive one after the other; after each, every whole frame is taken out.
void FrameDecoderTest::decodesFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("chunksHex");
    QTest::addColumn<int>("maxFrameBytes");
    QTest::addColumn<QList<QByteArray>>("framesHex");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("bufferedBytes"); // received, not yet handed out
    using Chunks = QList<QByteArray>;
    QTest::newRow("one frame") << Chunks{"030000006162"
                                         "63"}
                               << 100 << Chunks{"616263"} << false << 0;
    QTest::newRow("header in single bytes")
        << Chunks{"03", "00", "00", "00", "616263"} << 100 << Chunks{"616263"} << false << 0;
    QTest::newRow("body in pieces") << Chunks{"0300000061", "62", "63"} << 100 << Chunks{"616263"} << false
                                    << 0;
    QTest::newRow("empty frame then frame") << Chunks{"00000000"
                                                      "0100000078"}
                                            << 100 << Chunks{"", "78"} << false << 0;
    QTest::newRow("frames across chunks")
        << Chunks{"0000000000", "00000001000000", "41"} << 100 << Chunks{"", "", "41"} << false << 0;
    QTest::newRow("two frames in one chunk") << Chunks{"01000000410200000042"
                                                       "43"}
                                             << 100 << Chunks{"41", "4243"} << false << 0;
    QTest::newRow("incomplete header waits") << Chunks{"030000"} << 100 << Chunks{} << false << 3;
    QTest::newRow("incomplete body waits") << Chunks{"0300000061"} << 100 << Chunks{} << false << 5;
    QTest::newRow("two frames and a keep-alive at once")
        << Chunks{"0300000041424300000000020000005859"} << 100 << Chunks{"414243", "", "5859"} << false << 0;
    QTest::newRow("keep-alives only") << Chunks{"0000000000000000"} << 100 << Chunks{"", ""} << false << 0;
    QTest::newRow("negative length") << Chunks{"ffffffff"} << 100 << Chunks{} << true << 0;
    QTest::newRow("length above the limit") << Chunks{"65000000"} << 100 << Chunks{} << true << 0;
    QTest::newRow("length at the limit") << Chunks{"04000000"
                                                   "61626364"}
                                         << 4 << Chunks{"61626364"} << false << 0;
    QTest::newRow("huge length") << Chunks{"ffffff7f"
                                           "61"}
                                 << 65536 << Chunks{} << true << 0;
    QTest::newRow("one byte above the stream cap of 16 MiB")
        << Chunks{"01000001"} << 16 * 1024 * 1024 << Chunks{} << true << 0;
    QTest::newRow("error after a good frame") << Chunks{"0100000041"
                                                        "00000080"}
                                              << 100 << Chunks{"41"} << true << 0;
}

void FrameDecoderTest::decodesFrames()
{
    QFETCH(QList<QByteArray>, chunksHex);
    QFETCH(int, maxFrameBytes);
    FrameDecoder decoder(maxFrameBytes);
    QList<QByteArray> frames;
    FrameDecoder::Status status = FrameDecoder::Status::NeedMore;
    for (const QByteArray& chunk : chunksHex) {
        decoder.append(QByteArray::fromHex(chunk));
        QByteArray frame;
        while ((status = decoder.next(&frame)) == FrameDecoder::Status::Frame)
            frames.append(frame.toHex());
    }
    QTEST(frames, "framesHex");
    QTEST(status == FrameDecoder::Status::Error, "failed");
    QTEST(decoder.bufferedBytes(), "bufferedBytes");
    if (status == FrameDecoder::Status::Error) {
        // Once a length is refused the stream is out of step for good, whatever follows.
        decoder.append(QByteArray::fromHex("0100000041"));
        QByteArray frame;
        QCOMPARE(decoder.next(&frame), FrameDecoder::Status::Error);
    }
}

QTEST_GUILESS_MAIN(FrameDecoderTest)
#include "tst_framedecoder.moc"
