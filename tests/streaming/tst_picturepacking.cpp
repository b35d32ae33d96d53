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
};

void TestPicturePacking::pictureSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("picture");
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
    for (int i = 0; i < colours.size(); ++i)
        image.setPixelColor(i % 4, i / 4, colours.at(i));
    QByteArray out(4 * 2 * 3, 'x');
    packBgr24(image, out.data());
    // RGB16 keeps 5 or 6 bits: grey 0x80 comes back as 0x84 / 0x82.
    const QByteArray grey =
        format == int(QImage::Format_RGB16) ? QByteArray::fromHex("848284") : QByteArray::fromHex("808080");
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

QTEST_APPLESS_MAIN(TestPicturePacking)
#include "tst_picturepacking.moc"
