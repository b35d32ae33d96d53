/*
 * Checks FrameWriter output byte for byte. framed() and write() must agree on a four-byte
 * little-endian length followed by the body. lengthPrefix() is checked across byte boundaries up
 * to the largest signed 32-bit value, and keepAlive() is an empty frame. Writing to a device that
 * is not open must return false with nothing written. The last test feeds several written frames
 * into FrameDecoder to show the two agree on the format.
 */
#include "network/FrameDecoder.h"
#include "network/FrameWriter.h"

#include <QBuffer>
#include <QtTest>

class FrameWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void writesLengthThenBody_data();
    void writesLengthThenBody();
    void lengthPrefix_data();
    void lengthPrefix();
    void keepAliveIsFourZeroBytes();
    void deviceThatRefusesBytesIsReported();
    void decoderReadsWhatTheWriterWrote();
};

// The same bytes whether the frame is built whole or written to a device.
void FrameWriterTest::writesLengthThenBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("frameHex");

    QTest::newRow("empty body: the keep-alive") << QByteArray() << QByteArray("00000000");
    QTest::newRow("one byte") << QByteArray("A") << QByteArray("0100000041");
    QTest::newRow("text") << QByteArray("body") << QByteArray("04000000626f6479");
    QTest::newRow("zero bytes in the body") << QByteArray(3, '\0') << QByteArray("03000000000000");
    // 300 is 0x012c, so the low byte 2c comes first.
    QTest::newRow("length above one byte: 300")
        << QByteArray(300, 'x') << QByteArray("2c010000") + QByteArray(300, 'x').toHex();
}

void FrameWriterTest::writesLengthThenBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, frameHex);

    QCOMPARE(FrameWriter::framed(body).toHex(), frameHex);

    QByteArray written;
    QBuffer device(&written);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY(FrameWriter::write(device, body));
    QCOMPARE(written.toHex(), frameHex);
}

void FrameWriterTest::lengthPrefix_data()
{
    QTest::addColumn<int>("bodyBytes");
    QTest::addColumn<QByteArray>("prefixHex");

    QTest::newRow("0") << 0 << QByteArray("00000000");
    QTest::newRow("255") << 255 << QByteArray("ff000000");
    // 256 carries into the second byte, which shows the prefix is little-endian.
    QTest::newRow("256: second byte") << 256 << QByteArray("00010000");
    QTest::newRow("16 MiB + 1") << 16 * 1024 * 1024 + 1 << QByteArray("01000001");
    QTest::newRow("largest signed 32-bit length") << 0x7fffffff << QByteArray("ffffff7f");
}

void FrameWriterTest::lengthPrefix()
{
    QFETCH(int, bodyBytes);
    QFETCH(QByteArray, prefixHex);
    QCOMPARE(FrameWriter::lengthPrefix(bodyBytes).toHex(), prefixHex);
}

void FrameWriterTest::keepAliveIsFourZeroBytes()
{
    QCOMPARE(FrameWriter::keepAlive().toHex(), QByteArray("00000000"));
}

void FrameWriterTest::deviceThatRefusesBytesIsReported()
{
    QByteArray written;
    QBuffer device(&written);
    // Declares the warning Qt prints for the unopened buffer; QtTest then also verifies that it
    // was printed.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!FrameWriter::write(device, "body"));
    QVERIFY(written.isEmpty());
}

// Several frames written one after the other come back out of the reader as they went in.
void FrameWriterTest::decoderReadsWhatTheWriterWrote()
{
    // The 70000-byte body needs a third length byte, and the empty body between the others shows
    // that a zero-length frame keeps the stream aligned.
    const QList<QByteArray> bodies{"first", QByteArray(), QByteArray(70000, 'z'), "last"};
    QByteArray stream;
    QBuffer device(&stream);
    QVERIFY(device.open(QIODevice::WriteOnly));
    for (const QByteArray& body : bodies)
        QVERIFY(FrameWriter::write(device, body));

    // 1 << 20 is above the largest body, so no frame is refused.
    FrameDecoder decoder(1 << 20);
    decoder.append(stream);
    QList<QByteArray> read;
    QByteArray frame;
    while (decoder.next(&frame) == FrameDecoder::Status::Frame)
        read.append(frame);
    QCOMPARE(read, bodies);
    // Nothing left buffered shows the decoder consumed exactly what the writer produced.
    QCOMPARE(decoder.bufferedBytes(), 0);
}

QTEST_APPLESS_MAIN(FrameWriterTest)
#include "tst_framewriter.moc"
