/*
 * Tests the length-prefixed framing. FrameCodec::encode puts a four-byte little-endian length
 * before a body. FrameReader takes bytes in any pieces through append and hands back whole bodies
 * through next. next returns Frame with a body, NeedMore when the buffered bytes do not hold a
 * whole frame, or Invalid for a length below zero or above the bound given to the constructor, and
 * in that last case errorString is set. takeUnread returns the bytes that were buffered but not
 * consumed.
 */
#include "emulator/FrameCodec.h"

#include <QElapsedTimer>
#include <QtTest>

class TestFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty frame") << QByteArray() << QByteArray::fromHex("00000000");
        QTest::newRow("three bytes") << QByteArray("abc") << QByteArray::fromHex("03000000616263");
        // 300 is 0x012c, written low byte first as 2c 01 00 00.
        QTest::newRow("length above one byte")
            << QByteArray(300, 'x') << QByteArray::fromHex("2c010000") + QByteArray(300, 'x');
    }
    void encode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QCOMPARE(FrameCodec::encode(body).toHex(), expected.toHex());
    }

    // The stream arrives in the given pieces; the reader yields the listed frames, then the final status.
    void read_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("expectedFrames");
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<QByteArray>("expectedUnread");
        const int needMore = int(FrameReader::Status::NeedMore);
        const int invalid = int(FrameReader::Status::Invalid);
        QTest::newRow("one frame") << QList<QByteArray>{QByteArray::fromHex("02000000") + "hi"}
                                   << QList<QByteArray>{"hi"} << needMore << QByteArray();
        // The header is split over three pieces and the body over two; the reader must wait rather
        // than read a partial length.
        QTest::newRow("header in pieces")
            << QList<QByteArray>{QByteArray::fromHex("02"), QByteArray::fromHex("0000"),
                                 QByteArray::fromHex("00") + "h", "i"}
            << QList<QByteArray>{"hi"} << needMore << QByteArray();
        // A zero length is a valid empty frame, so four zero bytes yield an empty body.
        QTest::newRow("empty frame then frame")
            << QList<QByteArray>{QByteArray::fromHex("0000000001000000") + "x"} << QList<QByteArray>{"", "x"}
            << needMore << QByteArray();
        // An incomplete frame is not consumed: its header and partial body stay unread.
        QTest::newRow("body incomplete")
            << QList<QByteArray>{QByteArray::fromHex("05000000") + "abc"} << QList<QByteArray>{} << needMore
            << QByteArray::fromHex("05000000") + "abc";
        QTest::newRow("bytes after a frame stay unread")
            << QList<QByteArray>{QByteArray::fromHex("01000000") + "a" + QByteArray::fromHex("0900")}
            << QList<QByteArray>{"a"} << needMore << QByteArray::fromHex("0900");
        // The length is read as a signed 32-bit value, so ffffffff is -1 and refused.
        QTest::newRow("negative length") << QList<QByteArray>{QByteArray::fromHex("ffffffff")}
                                         << QList<QByteArray>{} << invalid << QByteArray();
        // With a bound of 16, a length of 17 is refused before any body arrives, while 16 is
        // accepted.
        QTest::newRow("length one above the bound") << QList<QByteArray>{QByteArray::fromHex("11000000")}
                                                    << QList<QByteArray>{} << invalid << QByteArray();
        QTest::newRow("length at the bound")
            << QList<QByteArray>{QByteArray::fromHex("10000000") + QByteArray(16, 'z')}
            << QList<QByteArray>{QByteArray(16, 'z')} << needMore << QByteArray();
        QTest::newRow("largest length") << QList<QByteArray>{QByteArray::fromHex("ffffff7f")}
                                        << QList<QByteArray>{} << invalid << QByteArray();
        // Frames ahead of a bad length are still delivered before Invalid, and after Invalid
        // nothing is left unread.
        QTest::newRow("frame before a bad length is still read")
            << QList<QByteArray>{QByteArray::fromHex("01000000") + "a" + QByteArray::fromHex("00000080")}
            << QList<QByteArray>{"a"} << invalid << QByteArray();
    }
    void read()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, expectedFrames);
        QFETCH(int, finalStatus);
        QFETCH(QByteArray, expectedUnread);
        FrameReader reader(16);
        QList<QByteArray> frames;
        FrameReader::Status status = FrameReader::Status::NeedMore;
        for (const QByteArray& piece : pieces) {
            reader.append(piece);
            QByteArray body;
            // next is called until it stops returning Frame, so status ends as the answer for the
            // bytes left over.
            while ((status = reader.next(body)) == FrameReader::Status::Frame)
                frames.append(body);
        }
        QCOMPARE(frames, expectedFrames);
        QCOMPARE(int(status), finalStatus);
        // errorString must be empty exactly when the final status is not Invalid.
        QCOMPARE(reader.errorString().isEmpty(), finalStatus != invalidStatus());
        QCOMPARE(reader.takeUnread().toHex(), expectedUnread.toHex());
    }

    // 4 MiB of keep-alives arrive at once before a frame: each frame taken must not move the rest
    // of the buffer (that took seconds and stalled the emulator's event loop).
    void readsManyKeepAlivesInLinearTime()
    {
        // 1024 * 1024 empty frames of four zero bytes each make the 4 MiB, followed by one
        // three-byte frame.
        const int keepAlives = 1024 * 1024;
        FrameReader reader(16);
        reader.append(QByteArray(4 * keepAlives, '\0') + QByteArray::fromHex("03000000") + "end");
        QElapsedTimer timer;
        timer.start();
        int empty = 0;
        QByteArray body;
        while (reader.next(body) == FrameReader::Status::Frame && body.isEmpty())
            ++empty;
        const qint64 elapsedMs = timer.elapsed();
        QCOMPARE(empty, keepAlives);
        QCOMPARE(body, QByteArray("end"));
        qInfo("%d keep-alives read in %lld ms", keepAlives, elapsedMs);
        // One second leaves wide room for a single linear pass over 4 MiB; the measured time is
        // also printed for reference.
        QVERIFY2(elapsedMs < 1000, qPrintable(QString::number(elapsedMs)));
    }

private:
    static int invalidStatus() { return int(FrameReader::Status::Invalid); }
};

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
