#include "streaming/PictureToYuv420.h"

#include <QtTest>

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

namespace {

struct Picture
{
    int width;
    int height;
    int bytesPerLine;
    std::vector<uint8_t> pixels; // exactly height * bytesPerLine: a read past it shows under ASan
    Picture(int w, int h, int padding = 0)
        : width(w), height(h), bytesPerLine(4 * w + padding), pixels(size_t(h * (4 * w + padding)), 0xA5)
    {
    }
    void set(int x, int y, QRgb colour)
    {
        uint8_t* pixel = &pixels[size_t(y * bytesPerLine + 4 * x)];
        pixel[0] = uint8_t(qBlue(colour));
        pixel[1] = uint8_t(qGreen(colour));
        pixel[2] = uint8_t(qRed(colour));
        pixel[3] = 0x5A; // the unused byte is never read as colour
    }
    void fill(QRgb colour)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set(x, y, colour);
    }
};

struct Planes
{
    int chromaWidth;
    int chromaHeight;
    std::vector<uint8_t> y, u, v;
    Yuv420Planes out;
    explicit Planes(const Picture& picture)
        : chromaWidth((picture.width + 1) / 2), chromaHeight((picture.height + 1) / 2),
          y(size_t(picture.width * picture.height)), u(size_t(chromaWidth * chromaHeight)),
          v(size_t(chromaWidth * chromaHeight))
    {
        out = Yuv420Planes{y.data(), picture.width, u.data(), v.data(), chromaWidth};
    }
};

Planes convert(const Picture& picture)
{
    Planes planes(picture);
    convertBgr0ToYuv420(picture.pixels.data(), picture.bytesPerLine, picture.width, picture.height,
                        planes.out);
    return planes;
}

bool allEqual(const std::vector<uint8_t>& plane, int value)
{
    return std::all_of(plane.begin(), plane.end(), [value](uint8_t sample) { return sample == value; });
}

} // namespace

class TestPictureToYuv420 : public QObject
{
    Q_OBJECT
private slots:
    void plainColours_data();
    void plainColours();
    void chromaIsTheMeanOfItsFourPixels();
    void lumaMatchesTheScaler();
};

void TestPictureToYuv420::plainColours_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    // Studio-range BT.601 values, rounded from the standard's formula.
    QTest::newRow("white") << qRgb(255, 255, 255) << QSize(4, 2) << 0 << 235 << 128 << 128;
    QTest::newRow("black") << qRgb(0, 0, 0) << QSize(4, 2) << 0 << 16 << 128 << 128;
    QTest::newRow("red") << qRgb(255, 0, 0) << QSize(4, 2) << 0 << 81 << 90 << 240;
    QTest::newRow("green") << qRgb(0, 255, 0) << QSize(4, 2) << 0 << 145 << 54 << 34;
    QTest::newRow("blue") << qRgb(0, 0, 255) << QSize(4, 2) << 0 << 41 << 240 << 110;
    QTest::newRow("grey") << qRgb(128, 128, 128) << QSize(4, 2) << 0 << 126 << 128 << 128;
    QTest::newRow("orange") << qRgb(255, 128, 0) << QSize(4, 2) << 0 << 146 << 53 << 193;
    // Odd sizes: the last column and row have chroma samples of their own.
    QTest::newRow("orange, 3 x 3") << qRgb(255, 128, 0) << QSize(3, 3) << 0 << 146 << 53 << 193;
    QTest::newRow("blue, 1 x 1") << qRgb(0, 0, 255) << QSize(1, 1) << 0 << 41 << 240 << 110;
    QTest::newRow("red, 5 x 1") << qRgb(255, 0, 0) << QSize(5, 1) << 0 << 81 << 90 << 240;
    // Lines longer than their pixels: the padding is not picture.
    QTest::newRow("green, padded lines") << qRgb(0, 255, 0) << QSize(6, 4) << 12 << 145 << 54 << 34;
}

void TestPictureToYuv420::plainColours()
{
    QFETCH(QRgb, colour);
    QFETCH(QSize, size);
    QFETCH(int, padding);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    Picture picture(size.width(), size.height(), padding);
    picture.fill(colour);
    const Planes planes = convert(picture);
    QVERIFY2(allEqual(planes.y, y), qPrintable(QString("first Y %1").arg(planes.y.front())));
    QVERIFY2(allEqual(planes.u, u), qPrintable(QString("first U %1").arg(planes.u.front())));
    QVERIFY2(allEqual(planes.v, v), qPrintable(QString("first V %1").arg(planes.v.front())));
}

void TestPictureToYuv420::chromaIsTheMeanOfItsFourPixels()
{
    // Left block: red over blue; right block: one white pixel among black ones.
    Picture picture(4, 2);
    picture.set(0, 0, qRgb(255, 0, 0));
    picture.set(1, 0, qRgb(255, 0, 0));
    picture.set(0, 1, qRgb(0, 0, 255));
    picture.set(1, 1, qRgb(0, 0, 255));
    picture.set(2, 0, qRgb(255, 255, 255));
    picture.set(3, 0, qRgb(0, 0, 0));
    picture.set(2, 1, qRgb(0, 0, 0));
    picture.set(3, 1, qRgb(0, 0, 0));
    const Planes planes = convert(picture);
    QCOMPARE(planes.y, (std::vector<uint8_t>{81, 81, 235, 16, 41, 41, 16, 16}));
    // Magenta at half strength (127.5, 0, 127.5); the grey of a quarter white is neutral.
    QCOMPARE(planes.u, (std::vector<uint8_t>{165, 128}));
    QCOMPARE(planes.v, (std::vector<uint8_t>{175, 128}));
}

void TestPictureToYuv420::lumaMatchesTheScaler()
{
    // Luma has no siting question: it must agree with the scaler's to within rounding.
    Picture picture(64, 16);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.set(x, y, qRgb(x * 4, (x * 7 + y * 13) % 256, 255 - y * 16));
    const Planes planes = convert(picture);
    std::vector<uint8_t> scaledY(planes.y.size()), scaledU(planes.u.size()), scaledV(planes.v.size());
    SwsContext* scaler =
        sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGR0, picture.width, picture.height,
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    QVERIFY(scaler);
    const uint8_t* source[1] = {picture.pixels.data()};
    const int sourceStride[1] = {picture.bytesPerLine};
    uint8_t* target[3] = {scaledY.data(), scaledU.data(), scaledV.data()};
    const int targetStride[3] = {picture.width, planes.chromaWidth, planes.chromaWidth};
    sws_scale(scaler, source, sourceStride, 0, picture.height, target, targetStride);
    sws_freeContext(scaler);
    int largest = 0;
    for (size_t i = 0; i < scaledY.size(); ++i)
        largest = std::max(largest, std::abs(int(planes.y[i]) - int(scaledY[i])));
    QVERIFY2(largest <= 1, qPrintable(QString("luma differs by up to %1").arg(largest)));
}

QTEST_APPLESS_MAIN(TestPictureToYuv420)
#include "tst_picturetoyuv420.moc"
