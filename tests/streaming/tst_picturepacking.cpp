/*
 * Checks two pixel packers and a picture-size rule. pictureSizeFor shrinks a screen size.
 * packBgr24 turns a QImage of several formats into three bytes per pixel in blue, green, red
 * order. packBgr24FromBgrx does the same from raw four-byte pixels whose lines may carry padding.
 * Each test is data-driven, with one row per case.
 */
#include "streaming/PicturePacking.h"

#include <QtTest>

class TestPicturePacking : public QObject
{
    Q_OBJECT
private slots:
    void pictureSize_data();
    void pictureSize();
    void packsBlueGreenRed_data();
    void packsBlueGreenRed();
    void packsFromBlueGreenRedUnused_data();
    void packsFromBlueGreenRedUnused();
};

void TestPicturePacking::pictureSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("picture");
    // The expected sizes round each side down to a multiple of 4, so 1366 becomes 1364 and 1023
    // becomes 1020, while 1920 x 1080 already is one; a side under 4 becomes 0.
    QTest::newRow("1366 x 768") << QSize(1366, 768) << QSize(1364, 768);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QSize(1920, 1080);
    QTest::newRow("1281 x 1023") << QSize(1281, 1023) << QSize(1280, 1020);
    QTest::newRow("smaller than 4") << QSize(3, 3) << QSize(0, 0);
}

void TestPicturePacking::pictureSize()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, picture);
    QCOMPARE(pictureSizeFor(screen), picture);
}

void TestPicturePacking::packsBlueGreenRed_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    QTest::newRow("RGB16") << int(QImage::Format_RGB16);
}

void TestPicturePacking::packsBlueGreenRed()
{
    QFETCH(int, format);
    // 4 x 2 pixels: red, green, blue, white, then black, grey, yellow, magenta.
    QImage image(4, 2, QImage::Format(format));
    const QList<QColor> colours{Qt::red,    Qt::green,  Qt::blue,
                                Qt::white,  Qt::black,  QColor(0x80, 0x80, 0x80),
                                Qt::yellow, Qt::magenta};
    // Pixel i goes to column i % 4 and row i / 4, so the colours fill the first row left to right,
    // then the second.
    for (int i = 0; i < colours.size(); ++i)
        image.setPixelColor(i % 4, i / 4, colours.at(i));
    // Exactly 24 bytes, 3 for each of the 8 pixels, prefilled with 'x' so any byte the packer
    // leaves unwritten shows up in the comparison.
    QByteArray out(4 * 2 * 3, 'x');
    packBgr24(image, out.data());
    // RGB16 keeps 5 or 6 bits: grey 0x80 comes back as 0x84 / 0x82.
    const QByteArray grey =
        format == int(QImage::Format_RGB16) ? QByteArray::fromHex("848284") : QByteArray::fromHex("808080");
    // Bytes come out as blue, green, red, so red becomes 0000ff and yellow becomes 00ffff.
    QCOMPARE(out.toHex(), (QByteArray::fromHex("0000ff"
                                               "00ff00"
                                               "ff0000"
                                               "ffffff"
                                               "000000") +
                           grey +
                           QByteArray::fromHex("00ffff"
                                               "ff00ff"))
                              .toHex());
}

void TestPicturePacking::packsFromBlueGreenRedUnused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytesPerLine");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("packed");
    // Pixels 01 02 03, 04 05 06, ...; the unused byte is ee, row padding dd.
    QTest::newRow("one group of four") << 4 << 16 << QByteArray::fromHex("010203ee040506ee070809ee0a0b0cee")
                                       << QByteArray::fromHex("0102030405060708090a0b0c");
    // Five pixels of 4 bytes make 20 bytes, so a stride of 24 leaves 4 padding bytes per line,
    // which must not reach the packed output.
    QTest::newRow("group and a remainder, two rows")
        << 5 << 24
        << QByteArray::fromHex("010203ee040506ee070809ee0a0b0cee0d0e0fee"
                               "dddddddd"
                               "111213ee141516ee171819ee1a1b1cee1d1e1fee"
                               "dddddddd")
        << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f"
                               "1112131415161718191a1b1c1d1e1f");
    // Two pixels with no padding, fewer than the four of the first case.
    QTest::newRow("narrower than a group")
        << 2 << 8 << QByteArray::fromHex("fffefdee000102ee") << QByteArray::fromHex("fffefd000102");
}

void TestPicturePacking::packsFromBlueGreenRedUnused()
{
    QFETCH(int, width);
    QFETCH(int, bytesPerLine);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, packed);
    // The number of lines comes from the input: 48 bytes at 24 per line give 2 for the two-row
    // case.
    const int height = input.size() / bytesPerLine;
    QByteArray out(packed.size() + 2, 'x'); // nothing is written past the picture
    packBgr24FromBgrx(reinterpret_cast<const unsigned char*>(input.constData()), bytesPerLine, width, height,
                      out.data());
    QCOMPARE(out.toHex(), (packed + "xx").toHex());
}

QTEST_APPLESS_MAIN(TestPicturePacking)
#include "tst_picturepacking.moc"
