/*
 * Feeds hex chunks to FrameDecoder one at a time and drains next() after each, checking the frames
 * handed out, whether the stream failed, and how many bytes remain buffered. Each frame is a
 * signed 32-bit little-endian length followed by that many body bytes, and a zero length yields an
 * empty frame. The second test adds a per-kind limit through setKindLimit, where the kind is the
 * first four body bytes. It checks that oversized frames of a capped kind come back as Skipped
 * while the frames after them stay aligned.
 */
#include "network/FrameDecoder.h"

#include <QtTest>

class FrameDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void decodesFrames_data();
    void decodesFrames();
    void skipsFramesAboveTheirKindsCap_data();
    void skipsFramesAboveTheirKindsCap();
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
    // Adjacent literals join into a single chunk: length 03000000, then the three-byte body
    // 616263.
    QTest::newRow("one frame") << Chunks{"030000006162"
                                         "63"}
                               << 100 << Chunks{"616263"} << false << 0;
    QTest::newRow("header in single bytes")
        << Chunks{"03", "00", "00", "00", "616263"} << 100 << Chunks{"616263"} << false << 0;
    QTest::newRow("body in pieces") << Chunks{"0300000061", "62", "63"} << 100 << Chunks{"616263"} << false
                                    << 0;
    // A zero length is a frame in its own right, so an empty body comes out before the next frame.
    QTest::newRow("empty frame then frame") << Chunks{"00000000"
                                                      "0100000078"}
                                            << 100 << Chunks{"", "78"} << false << 0;
    // The first chunk holds a whole empty frame plus one length byte of the next. The rest of that
    // length, a third header and the body arrive later, and each frame comes out as soon as its
    // bytes are in.
    QTest::newRow("frames across chunks")
        << Chunks{"0000000000", "00000001000000", "41"} << 100 << Chunks{"", "", "41"} << false << 0;
    QTest::newRow("two frames in one chunk") << Chunks{"01000000410200000042"
                                                       "43"}
                                             << 100 << Chunks{"41", "4243"} << false << 0;
    // Three of the four length bytes stay buffered; waiting for more is not an error.
    QTest::newRow("incomplete header waits") << Chunks{"030000"} << 100 << Chunks{} << false << 3;
    // The four header bytes plus one of the three body bytes stay buffered, giving 5.
    QTest::newRow("incomplete body waits") << Chunks{"0300000061"} << 100 << Chunks{} << false << 5;
    QTest::newRow("two frames and a keep-alive at once")
        << Chunks{"0300000041424300000000020000005859"} << 100 << Chunks{"414243", "", "5859"} << false << 0;
    QTest::newRow("keep-alives only") << Chunks{"0000000000000000"} << 100 << Chunks{"", ""} << false << 0;
    // ffffffff reads as -1 in the signed length and fails the stream.
    QTest::newRow("negative length") << Chunks{"ffffffff"} << 100 << Chunks{} << true << 0;
    // 0x65 is 101, one above the limit of 100; the refused header is not counted as buffered.
    QTest::newRow("length above the limit") << Chunks{"65000000"} << 100 << Chunks{} << true << 0;
    // A length equal to maxFrameBytes is accepted.
    QTest::newRow("length at the limit") << Chunks{"04000000"
                                                   "61626364"}
                                         << 4 << Chunks{"61626364"} << false << 0;
    // 0x7fffffff is refused from the header alone, before the body could arrive.
    QTest::newRow("huge length") << Chunks{"ffffff7f"
                                           "61"}
                                 << 65536 << Chunks{} << true << 0;
    // 01000001 is 16 MiB + 1, one above the limit passed in.
    QTest::newRow("one byte above the stream cap of 16 MiB")
        << Chunks{"01000001"} << 16 * 1024 * 1024 << Chunks{} << true << 0;
    // 00000080 has the sign bit set, so the good frame before it is delivered and then the stream
    // fails.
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
    // Starts as NeedMore so an empty chunk list counts as not failed.
    FrameDecoder::Status status = FrameDecoder::Status::NeedMore;
    for (const QByteArray& chunk : chunksHex) {
        decoder.append(QByteArray::fromHex(chunk));
        QByteArray frame;
        // Drains every whole frame before the next chunk is appended; status keeps the last
        // non-Frame result, which the checks below read.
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

// Kind 1 may be 6 bytes long, every other kind 100: a frame of kind 1 above 6 bytes is dropped
// as it arrives and the frames after it are read in step.
void FrameDecoderTest::skipsFramesAboveTheirKindsCap_data()
{
    QTest::addColumn<QList<QByteArray>>("chunksHex");
    QTest::addColumn<QList<QByteArray>>("framesHex");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("inProgress"); // a frame has begun and is not over
    QTest::addColumn<bool>("failed");
    using Chunks = QList<QByteArray>;
    // Length 6, and the body's first four bytes 01000000 give kind 1, exactly at its cap. The
    // whole body, kind included, is handed out.
    QTest::newRow("within its kind's cap")
        << Chunks{"0600000001000000aabb"} << Chunks{"01000000aabb"} << 0 << false << false;
    // Seven bytes of kind 1 is one over its cap, so the frame is consumed as Skipped and the
    // kind-2 frame after it reads intact.
    QTest::newRow("above it, whole, then a good frame") << Chunks{"0700000001000000aabbcc"
                                                                  "0500000002000000ee"}
                                                        << Chunks{"02000000ee"} << 1 << false << false;
    // The rest of the ten-byte body is dropped across chunks, then the one-byte frame 41 follows
    // in step.
    QTest::newRow("above it, in pieces, then a short frame")
        << Chunks{"0a000000", "01000000", "aabb", "ccddeeff0100000041"} << Chunks{"41"} << 1 << false
        << false;
    // The kind's four bytes are split, so the decoder must hold them until all four are in before
    // it can judge the length.
    QTest::newRow("the kind split across chunks")
        << Chunks{"07000000", "0100", "0000aabbcc"} << Chunks{} << 1 << false << false;
    // Skipped is reported before the body has fully arrived, and frameInProgress stays true while
    // its remaining bytes are awaited.
    QTest::newRow("above it, not over yet") << Chunks{"0a00000001000000aa"} << Chunks{} << 1 << true << false;
    QTest::newRow("another kind at the overall cap")
        << Chunks{"0800000002000000aabbccdd"} << Chunks{"02000000aabbccdd"} << 0 << false << false;
    // A two-byte body carries no whole kind, so no kind cap applies to it.
    QTest::newRow("shorter than a kind: not held to one")
        << Chunks{"0200000001ff"} << Chunks{"01ff"} << 0 << false << false;
    QTest::newRow("two skipped in a row")
        << Chunks{"0700000001000000aabbcc0800000001000000aabbccdd"} << Chunks{} << 2 << false << false;
    // 0xc8 is 200, above the decoder's 100, so the stream fails instead of skipping.
    QTest::newRow("the overall cap still refuses the length")
        << Chunks{"c800000001000000"} << Chunks{} << 0 << false << true;
}

void FrameDecoderTest::skipsFramesAboveTheirKindsCap()
{
    QFETCH(QList<QByteArray>, chunksHex);
    FrameDecoder decoder(100);
    decoder.setKindLimit([](qint32 kind) { return kind == 1 ? 6 : 100; });
    QList<QByteArray> frames;
    int skipped = 0;
    FrameDecoder::Status status = FrameDecoder::Status::NeedMore;
    for (const QByteArray& chunk : chunksHex) {
        decoder.append(QByteArray::fromHex(chunk));
        QByteArray frame;
        // Skipped also continues the loop, because frames after a dropped one may already be
        // buffered.
        while ((status = decoder.next(&frame)) == FrameDecoder::Status::Frame ||
               status == FrameDecoder::Status::Skipped) {
            if (status == FrameDecoder::Status::Frame) {
                frames.append(frame.toHex());
            } else {
                ++skipped;
                // skippedKind and skippedLength describe the frame just skipped.
                QCOMPARE(decoder.skippedKind(), 1);
                QVERIFY(decoder.skippedLength() > 6);
            }
        }
    }
    QTEST(frames, "framesHex");
    QTEST(skipped, "skipped");
    QTEST(decoder.frameInProgress(), "inProgress");
    QTEST(status == FrameDecoder::Status::Error, "failed");
}

QTEST_GUILESS_MAIN(FrameDecoderTest)
#include "tst_framedecoder.moc"
