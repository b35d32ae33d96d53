/*
 * Tests the BGR0 to planar YUV 4:2:0 conversion in four ways: plain-colour pictures against
 * expected studio-range values, 2 x 2 chroma averaging, luma against libswscale, and each vector
 * kernel against the written-out loop. For the kernel check, each output line has a margin to its
 * right that must stay untouched. Picture builds input lines of four bytes per pixel with optional
 * padding. Planes and MarkedPlanes own the output buffers and hand Yuv420Planes views of them to
 * the converter. largestDifference compares two outputs sample by sample.
 */
#include "streaming/PictureToYuv420.h"

#include <QtTest>

extern "C" {
#include <libswscale/swscale.h>
}

#include <QRandomGenerator>

#include <vector>

// Registers Yuv420Kernel with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(Yuv420Kernel)

namespace {

struct Picture
{
    int width;
    int height;
    int bytesPerLine;
    std::vector<uint8_t> pixels; // exactly height * bytesPerLine: a read past it shows under ASan
    // A line is 4 * w bytes of pixels plus padding, and every byte starts as 0xA5, so padding and
    // any pixel not set hold 0xA5 rather than zero.
    Picture(int w, int h, int padding = 0)
        : width(w), height(h), bytesPerLine(4 * w + padding), pixels(size_t(h * (4 * w + padding)), 0xA5)
    {
    }
    void set(int x, int y, QRgb colour)
    {
        // The byte offset of pixel (x, y) is the line start plus 4 bytes per pixel; for x = 2, y =
        // 1 in an unpadded 4-pixel-wide picture that is 16 + 8 = 24.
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
    // Chroma sides round up, so a 3 x 3 picture gets 2 x 2 chroma samples and a 1 x 1 picture gets
    // one. The Y stride is the picture's width and the chroma stride is the chroma width.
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

// Output planes with room to the right of every line, filled with a mark that must survive.
struct MarkedPlanes
{
    static constexpr uint8_t kMark = 0xE7;
    static constexpr int kMargin = 7;
    int width, height, chromaWidth, chromaHeight;
    std::vector<uint8_t> y, u, v;
    Yuv420Planes out;
    // Each output line is kMargin samples wider than the picture, so a kernel that writes past a
    // line's end changes a kMark byte. v is sized from u, which is already built because members
    // are initialised in declaration order.
    MarkedPlanes(int w, int h)
        : width(w), height(h), chromaWidth((w + 1) / 2), chromaHeight((h + 1) / 2),
          y(size_t((w + kMargin) * h), kMark), u(size_t((chromaWidth + kMargin) * chromaHeight), kMark),
          v(u.size(), kMark)
    {
        out = Yuv420Planes{y.data(), w + kMargin, u.data(), v.data(), chromaWidth + kMargin};
    }
};

// The largest difference between two planes' samples, or -1 if a margin was written.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int stride)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A sample's position within its line decides what it is: with width 5 and stride 12,
        // offsets 5 to 11 of each line are margin and must still hold kMark in both planes.
        if (int(i % size_t(stride)) >= width) {
            if (a[i] != MarkedPlanes::kMark || b[i] != MarkedPlanes::kMark)
                return -1;
            continue;
        }
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    }
    return largest;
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
    void vectorKernelsMatchTheWrittenOutLoop_data();
    void vectorKernelsMatchTheWrittenOutLoop();
    void fastestKernelIsTheProcessorsBest();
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
    // Every sample of each plane must equal the expected value; on failure the message shows the
    // plane's first sample.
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
    // Luma stays per pixel in row order: the top row is red, red, white, black and the bottom row
    // is blue, blue, black, black.
    QCOMPARE(planes.y, (std::vector<uint8_t>{81, 81, 235, 16, 41, 41, 16, 16}));
    // Magenta at half strength (127.5, 0, 127.5); the grey of a quarter white is neutral.
    QCOMPARE(planes.u, (std::vector<uint8_t>{165, 128}));
    QCOMPARE(planes.v, (std::vector<uint8_t>{175, 128}));
}

void TestPictureToYuv420::lumaMatchesTheScaler()
{
    // Luma has no siting question: it must agree with the scaler's to within rounding.
    Picture picture(64, 16);
    // Red rises with x up to 252, blue falls with y from 255 to 15, and green varies with both, so
    // neighbouring pixels differ.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.set(x, y, qRgb(x * 4, (x * 7 + y * 13) % 256, 255 - y * 16));
    const Planes planes = convert(picture);
    std::vector<uint8_t> scaledY(planes.y.size()), scaledU(planes.u.size()), scaledV(planes.v.size());
    // Input and output have the same size, so the scaler only changes the pixel format; only its Y
    // plane is compared.
    SwsContext* scaler =
        sws_getContext(picture.width, picture.height, AV_PIX_FMT_BGR0, picture.width, picture.height,
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    QVERIFY(scaler);
    const uint8_t* source[1] = {picture.pixels.data()};
    const int sourceStride[1] = {picture.bytesPerLine};
    uint8_t* target[3] = {scaledY.data(), scaledU.data(), scaledV.data()};
    // The scaler writes with the same strides as Planes, so index i means the same sample in both
    // Y planes.
    const int targetStride[3] = {picture.width, planes.chromaWidth, planes.chromaWidth};
    sws_scale(scaler, source, sourceStride, 0, picture.height, target, targetStride);
    sws_freeContext(scaler);
    int largest = 0;
    for (size_t i = 0; i < scaledY.size(); ++i)
        largest = std::max(largest, std::abs(int(planes.y[i]) - int(scaledY[i])));
    QVERIFY2(largest <= 1, qPrintable(QString("luma differs by up to %1").arg(largest)));
}

void TestPictureToYuv420::vectorKernelsMatchTheWrittenOutLoop_data()
{
    QTest::addColumn<Yuv420Kernel>("kernel");
    QTest::addColumn<QRect>("rectangle"); // within a screen that ends at its right and bottom edges
    QTest::addColumn<int>("rightOfIt");   // pixels of screen to the right of the rectangle
    QTest::addColumn<bool>("extremes");   // channels only 0 or 255 instead of any value

    struct Case
    {
        const char* name;
        QRect rectangle;
        int rightOfIt;
        bool extremes;
    };
    // Widths around the kernels' steps of 16 and 32 pixels, odd sizes, even offsets as damaged
    // parts of a screen have, and a rectangle ending at the buffer's end (a read past it shows
    // under ASan).
    const Case cases[] = {
        {"1 x 1", QRect(0, 0, 1, 1), 0, false},
        {"2 x 2", QRect(0, 0, 2, 2), 0, false},
        {"1 x 5 column", QRect(0, 0, 1, 5), 3, false},
        {"15 x 3", QRect(0, 0, 15, 3), 0, false},
        {"16 x 2", QRect(0, 0, 16, 2), 0, false},
        {"17 x 3", QRect(2, 2, 17, 3), 0, false},
        {"31 x 7", QRect(4, 0, 31, 7), 9, false},
        {"32 x 4", QRect(0, 0, 32, 4), 0, false},
        {"33 x 5", QRect(6, 4, 33, 5), 0, false},
        {"63 x 1", QRect(0, 0, 63, 1), 1, false},
        {"65 x 9 at odd right", QRect(10, 2, 65, 9), 3, false},
        {"97 x 11", QRect(2, 8, 97, 11), 0, false},
        {"130 x 6 extremes", QRect(0, 0, 130, 6), 0, true},
        {"161 x 3 extremes", QRect(8, 2, 161, 3), 0, true},
        {"1921 x 3 line", QRect(0, 0, 1921, 3), 0, false},
    };
    // Each kernel runs against every case, so the 15 cases give 30 rows.
    const std::pair<Yuv420Kernel, const char*> kernels[] = {{Yuv420Kernel::Sse2, "SSE2"},
                                                            {Yuv420Kernel::Avx2, "AVX2"}};
    for (const auto& kernel : kernels)
        for (const Case& c : cases)
            QTest::addRow("%s, %s", kernel.second, c.name)
                << kernel.first << c.rectangle << c.rightOfIt << c.extremes;
}

void TestPictureToYuv420::vectorKernelsMatchTheWrittenOutLoop()
{
    QFETCH(Yuv420Kernel, kernel);
    QFETCH(QRect, rectangle);
    QFETCH(int, rightOfIt);
    QFETCH(bool, extremes);
    if (!yuv420KernelIsAvailable(kernel))
        QSKIP("this processor has no such kernel");
    // The screen ends at the rectangle's bottom edge and rightOfIt pixels past its right edge. For
    // "31 x 7" at x = 4, right() is 34, so the screen is 35 + 9 = 44 pixels wide and 7 high.
    Picture screen(rectangle.right() + 1 + rightOfIt, rectangle.bottom() + 1);
    // The seed depends only on the rectangle's size, so a failing row sees the same pixels on
    // every run.
    QRandomGenerator random(uint(rectangle.width() * 7919 + rectangle.height()));
    // Every byte is random, including the unused fourth byte of each pixel.
    for (uint8_t& byte : screen.pixels)
        byte = extremes ? uint8_t(random.bounded(2) * 255) : uint8_t(random.bounded(256));
    // Points at the rectangle's top-left pixel but keeps the screen's stride, so each line read
    // skips the screen outside the rectangle.
    const uint8_t* pixels = screen.pixels.data() + rectangle.y() * screen.bytesPerLine + 4 * rectangle.x();

    MarkedPlanes reference(rectangle.width(), rectangle.height());
    MarkedPlanes vector(rectangle.width(), rectangle.height());
    convertBgr0ToYuv420With(Yuv420Kernel::WrittenOut, pixels, screen.bytesPerLine, rectangle.width(),
                            rectangle.height(), reference.out);
    convertBgr0ToYuv420With(kernel, pixels, screen.bytesPerLine, rectangle.width(), rectangle.height(),
                            vector.out);
    // Margins are judged against each plane's own stride: the luma stride, or the stride shared by
    // both chroma planes.
    const int y = largestDifference(reference.y, vector.y, reference.width, reference.out.yStride);
    const int u = largestDifference(reference.u, vector.u, reference.chromaWidth, reference.out.chromaStride);
    const int v = largestDifference(reference.v, vector.v, reference.chromaWidth, reference.out.chromaStride);
    QVERIFY2(y >= 0 && u >= 0 && v >= 0, "a line's margin was written");
    // A kernel may differ from the written-out loop by 1 through rounding, and by no more.
    QVERIFY2(y <= 1 && u <= 1 && v <= 1,
             qPrintable(QString("differences up to Y %1, U %2, V %3").arg(y).arg(u).arg(v)));
}

void TestPictureToYuv420::fastestKernelIsTheProcessorsBest()
{
#if defined(__x86_64__)
    // Fills the processor feature data that __builtin_cpu_supports then reads.
    __builtin_cpu_init();
    const Yuv420Kernel best = __builtin_cpu_supports("avx2") ? Yuv420Kernel::Avx2 : Yuv420Kernel::Sse2;
#else
    const Yuv420Kernel best = Yuv420Kernel::WrittenOut;
#endif
    // The chosen kernel must be the best one this processor supports, and that kernel must also
    // report itself available.
    QCOMPARE(fastestYuv420Kernel(), best);
    QVERIFY(yuv420KernelIsAvailable(best));
}

QTEST_APPLESS_MAIN(TestPictureToYuv420)
#include "tst_picturetoyuv420.moc"
