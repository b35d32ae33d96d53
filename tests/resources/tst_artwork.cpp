// Every picture that the windows name is in the embedded bundle, draws something and has
// the size of the control that shows it; the animations loop over a transparent
// background; the Muli typeface is embedded with its licence.
#include "DescriptionWalker.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Resource prefix of the embedded bundle. Every collected picture path is relative to it.
const QString kBundle = QStringLiteral(":/MainWidget/");

// Pictures named outside the window description: the note window composes the back image
// from the colour name, the configuration window holds the two switch images.
const char* const kNoteColours[] = {"yellow", "orange", "red",   "green", "blue",
                                    "camel",  "brown",  "black", "gray"};
const char* const kSwitchImages[] = {"Advanced/reglages_switch_1.svg", "Advanced/reglages_switch_2.svg"};

// Sizes at which each picture is shown; an empty list means "at its own size".
using SizesByPicture = QMap<QString, QList<QSize>>;

// Records one use of a picture. Empty paths are ignored. An invalid size, such as QSize() for
// style-sheet pictures, registers the path without adding a size, and a repeated size is stored
// once.
void addUse(SizesByPicture& uses, const std::string& path, const QSize& size)
{
    if (path.empty())
        return;
    QList<QSize>& sizes = uses[QString::fromStdString(path)];
    if (size.isValid() && !sizes.contains(size))
        sizes.append(size);
}

// The code box lays its cursor out on a cell: four fifths of a fifth of the box's width.
QSize codeCellSize(const ControlInfo& box)
{
    // Example: a box 250 wide gives a fifth of 50.0 and a cell 40 wide (0.8 × 50, truncated to
    // int), at the box's full height.
    const float fifth = static_cast<float>(box.width) / 5.0f;
    return QSize(static_cast<int>(0.8f * fifth), box.height);
}

// Gathers, per picture path, the sizes it is shown at. These come from each control's five image
// fields at the control's size, the code box cursor at its cell size and style-sheet urls with no
// size. Note backs take the note window's BackgroundColor size. Switch images take the sizes of
// WidgetOnTop and RemoteControl in both configuration windows. described reports whether the walk
// read the description.
SizesByPicture picturesInUse(bool& described)
{
    SizesByPicture uses;
    QMap<std::string, QSize> sizeByControl;
    // Captures the path after the bundle prefix up to the closing parenthesis:
    // "url(:/MainWidget/a/b.png)" gives "a/b.png".
    const QRegularExpression styleSheetUrl(QStringLiteral(R"(url\(:/MainWidget/([^)]+)\))"));
    described = DescriptionWalker::walk([&](const std::string& window, const ControlInfo& c) {
        const QSize size(c.width, c.height);
        // Keyed by window and control name, so pictures named outside the description can borrow
        // their control's size. A missing key gives QSize(), which addUse records as no size.
        sizeByControl.insert(window + "/" + c.name, size);
        for (const std::string* path :
             {&c.backgroundImage, &c.backgroundImage2, &c.backgroundImage3, &c.movie, &c.image})
            addUse(uses, *path, size);
        // Only a string value counts; any other JSON type adds nothing.
        const Json::Value cursor = c.jsonValue["BackgroundCursorImage"];
        if (cursor.isString())
            addUse(uses, cursor.asString(), codeCellSize(c));
        auto urls = styleSheetUrl.globalMatch(QString::fromStdString(c.styleSheet));
        while (urls.hasNext())
            addUse(uses, urls.next().captured(1).toStdString(), QSize());
    });
    const QSize noteBack = sizeByControl.value("UiNoteWindowAdvanced/BackgroundColor");
    for (const char* colour : kNoteColours)
        addUse(uses, std::string("Advanced/note_back_") + colour + ".svg", noteBack);
    for (const char* window : {"UiConfigurationWindow", "UiConfigurationWindowAdvanced"})
        for (const char* control : {"WidgetOnTop", "RemoteControl"})
            for (const char* image : kSwitchImages)
                addUse(uses, image, sizeByControl.value(std::string(window) + "/" + control));
    return uses;
}

// Counts pixels with non-zero alpha after converting to ARGB32, so an image without alpha counts
// every pixel.
int visiblePixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

QString sizesText(const QList<QSize>& sizes)
{
    QStringList parts;
    for (const QSize& s : sizes)
        parts << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void pictureIsInBundle_data();
    void pictureIsInBundle();
    void animationLoopsOverTransparency_data();
    void animationLoopsOverTransparency();
    void fontIsEmbeddedWithLicence();
};

// One row per picture, named by its path. The check for the connexion background keeps an empty
// walk from producing no rows and passing unnoticed.
void TestArtwork::pictureIsInBundle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<QSize>>("sizes");
    bool described = false;
    const SizesByPicture uses = picturesInUse(described);
    QVERIFY2(described, "the embedded window description cannot be read");
    QVERIFY(uses.contains(QStringLiteral("asset_background_connexion.svg")));
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void TestArtwork::pictureIsInBundle()
{
    QFETCH(QString, path);
    QFETCH(QList<QSize>, sizes);
    const QString resource = kBundle + path;
    QVERIFY2(QFile::exists(resource), qPrintable(resource + " is missing"));

    QImage first;
    // An SVG's default size must be one of its shown sizes, with no exception for an empty list.
    // It is then rendered at that size to check that it draws.
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(resource);
        QVERIFY2(renderer.isValid(), "does not parse as SVG");
        const QSize own = renderer.defaultSize();
        QVERIFY2(sizes.contains(own), qPrintable(QStringLiteral("drawn at %1x%2, shown at %3")
                                                     .arg(own.width())
                                                     .arg(own.height())
                                                     .arg(sizesText(sizes))));
        // Premultiplied and filled transparent first, so any area the renderer leaves untouched
        // counts as invisible.
        first = QImage(own, QImage::Format_ARGB32_Premultiplied);
        first.fill(Qt::transparent);
        QPainter painter(&first);
        renderer.render(&painter);
    } else {
        QImageReader reader(resource);
        QVERIFY2(reader.read(&first), qPrintable(reader.errorString()));
        // A raster picture with no recorded size is accepted at any size.
        if (!sizes.isEmpty())
            QVERIFY2(sizes.contains(first.size()), qPrintable(QStringLiteral("%1x%2, shown at %3")
                                                                  .arg(first.width())
                                                                  .arg(first.height())
                                                                  .arg(sizesText(sizes))));
    }
    QVERIFY2(visiblePixels(first) > 0, "draws nothing");
}

void TestArtwork::animationLoopsOverTransparency_data()
{
    QTest::addColumn<QString>("path");
    bool described = false;
    const SizesByPicture uses = picturesInUse(described);
    QVERIFY(described);
    int animations = 0;
    for (const QString& path : uses.keys())
        if (path.endsWith(QLatin1String(".gif"))) {
            QTest::newRow(qPrintable(path)) << path;
            ++animations;
        }
    // The embedded description names exactly four distinct GIF animations.
    QCOMPARE(animations, 4);
}

void TestArtwork::animationLoopsOverTransparency()
{
    QFETCH(QString, path);
    QImageReader reader(kBundle + path);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.loopCount(), -1); // for ever
    QVERIFY2(reader.imageCount() >= 8, "too few frames to move smoothly");
    QImage frame;
    int frames = 0;
    while (reader.read(&frame)) {
        ++frames;
        // Every frame except the last must carry a positive delay before the next.
        QVERIFY(reader.nextImageDelay() > 0 || !reader.canRead());
        const int visible = visiblePixels(frame);
        QVERIFY2(visible > 0, qPrintable(QStringLiteral("frame %1 is empty").arg(frames)));
        // Each frame needs at least one visible pixel and at least one fully transparent one.
        QVERIFY2(visible < frame.width() * frame.height(),
                 qPrintable(QStringLiteral("frame %1 has no transparent background").arg(frames)));
    }
    // The frames actually decoded must match the count the reader announced.
    QCOMPARE(frames, reader.imageCount());
}

void TestArtwork::fontIsEmbeddedWithLicence()
{
    // A negative id means the font could not be loaded from the bundle.
    const int id = QFontDatabase::addApplicationFont(kBundle + QStringLiteral("Muli-Regular.ttf"));
    QVERIFY2(id >= 0, "the font does not load");
    QVERIFY(QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Muli")));
    QFile licence(kBundle + QStringLiteral("Muli-OFL.txt"));
    QVERIFY(licence.open(QIODevice::ReadOnly));
    QVERIFY(licence.readAll().contains("SIL OPEN FONT LICENSE Version 1.1"));
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
