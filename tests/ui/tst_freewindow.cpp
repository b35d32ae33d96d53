// The free window: building controls from a description, scaling to the screen's density,
// the name and record tables, the subclass hook and reloading.
#include "FakeScreenLayout.h"
#include "support/MarkupProbe.h"
#include "support/OddFiles.h"
#include "ui/BoundedPicture.h"
#include "ui/UiConfigButton.h"
#include "ui/UiCustomButton.h"
#include "ui/UiFreeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// The "Main" window gathers the cases checked below: a slot name the window lacks, a centre
// alignment written in two cases, a type only the subclass hook builds, an unknown type with a
// child, and a name used twice. "TwoTops" has two top-level labels.
const QByteArray kDescription = R"json({ "styles": [], "windows": [
  { "WindowsName": "Main", "Size": "500, 252", "children": [
    { "Name": "Background", "Type": "QLabel", "Geometry": "0, 0, 500, 252", "children": [
      { "Name": "Close", "Type": "UiCustomButton", "Geometry": "458, 10, 32, 32", "Slot": "stlHit()",
        "FontSize": 14 },
      { "Name": "Broken", "Type": "UiCustomButton", "Geometry": "0, 0, 10, 10", "Slot": "stlNothing()" },
      { "Name": "Plain", "Type": "QLabel", "Geometry": "1, 2, 3, 4", "Text": "x" },
      { "Name": "Centered", "Type": "QLabel", "Geometry": "1, 2, 3, 4", "Alignment": "Center" },
      { "Name": "Lower", "Type": "QLabel", "Geometry": "1, 2, 3, 4", "Alignment": "center" },
      { "Name": "Choice", "Type": "QComboBox", "Geometry": "10, 20, 100, 30", "FontSize": 20,
        "StyleSheet": "QComboBox { border: 0px; }" },
      { "Name": "Own", "Type": "OwnType", "Geometry": "100, 100, 40, 40" },
      { "Name": "Unknown", "Type": "NoSuchType", "Geometry": "0, 0, 5, 5",
        "children": [ { "Name": "UnderUnknown", "Type": "QLabel", "Geometry": "0, 0, 1, 1" } ] },
      { "Name": "Twice", "Type": "QLabel", "Geometry": "1, 1, 1, 1" },
      { "Name": "Twice", "Type": "QLabel", "Geometry": "2, 2, 2, 2" } ] } ] },
  { "WindowsName": "TwoTops", "Size": "100, 50", "children": [
    { "Name": "First", "Type": "QLabel", "Geometry": "0, 0, 100, 50",
      "children": [ { "Name": "OnlyInFirst", "Type": "QLabel", "Geometry": "0, 0, 1, 1" } ] },
    { "Name": "Second", "Type": "QLabel", "Geometry": "0, 0, 100, 50" } ] }
] })json";

// The keys object is taken by value so callers can pass extra keys. Name, Type and Geometry are
// inserted last and override any given with them. Children are added only when there are some.
QJsonObject control(const QString& name, const QString& type, const QString& geometry,
                    QJsonObject keys = QJsonObject(), const QJsonArray& children = QJsonArray())
{
    keys.insert("Name", name);
    keys.insert("Type", type);
    keys.insert("Geometry", geometry);
    if (!children.isEmpty())
        keys.insert("children", children);
    return keys;
}

// A description of one window named "W".
QByteArray oneWindow(const QString& size, const QJsonArray& children)
{
    const QJsonObject window{{"WindowsName", "W"}, {"Size", size}, {"children", children}};
    return QJsonDocument(QJsonObject{{"windows", QJsonArray{window}}}).toJson();
}

// A window with one slot for descriptions to name and a control type of its own.
class TestWindow : public UiFreeWindow
{
    Q_OBJECT

public:
    TestWindow(const QString& file, const QString& name)
    {
        // The file and the window name must both be set before loadUi, which reads them.
        setDescriptionFile(file);
        setUiName(name);
        loadUi();
    }
    int hits = 0;
    int loadedCalls = 0;

    // Builds only "OwnType" controls, placed at the geometry from the description. It returns
    // nullptr for every other type; the test expects "NoSuchType" then to yield no control and
    // none of its children.
    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override
    {
        if (info.type != "OwnType")
            return nullptr;
        auto* label = new QLabel(parent);
        label->setGeometry(info.x, info.y, info.width, info.height);
        return label;
    }
    // Counts loads, so tests can tell that each loadUi call ran the hook exactly once.
    void onUiLoaded() override { ++loadedCalls; }

public slots:
    // Found by its name from the description's "Slot": "stlHit()". It must be a declared slot of a
    // Q_OBJECT class for that lookup to find it.
    void stlHit() { ++hits; }
};

} // namespace

class TestFreeWindow : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files written in initTestCase stay available to every
    // test function.
    QTemporaryDir dir;
    QString descriptionPath;

    // Uses qFatal instead of QVERIFY because QVERIFY can only return from a void function, and
    // this helper returns the path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        // The shared description is written once and is read by every test that loads "Main" or
        // "TwoTops".
        descriptionPath = dir.filePath("windows.json");
        QFile file(descriptionPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kDescription);
    }

    void constructionSetsFlagsAndFont()
    {
        TestWindow window(descriptionPath, "Main");
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.windowFlags().testFlag(Qt::Dialog));
        QVERIFY(window.acceptDrops());
        // Constructing the window sets the application-wide font, not just the window's own font.
        QCOMPARE(QApplication::font().family(), QString("Muli"));
        QCOMPARE(QApplication::font().pixelSize(), 14);
        QCOMPARE(window.loadedCalls, 1);
        QCOMPARE(window.getSizeRatio(), 0.0f); // the first move or resize rescales
    }

    void controlsFromTheDescription()
    {
        // A single 96 dpi screen gives a ratio of 1, so every geometry below is exactly the
        // description's value.
        ScopedScreenLayout screens({{QRect(0, 0, 1920, 1080), 96}});
        TestWindow window(descriptionPath, "Main");
        // The single top-level control of the window becomes its central widget.
        QCOMPARE(window.centralWidget(), window.getControlByName("Background"));
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(458, 10, 32, 32));
        QCOMPARE(window.getControlByName("Close")->parentWidget(), window.getControlByName("Background"));

        auto* plain = window.getControl<QLabel>("Plain");
        QCOMPARE(plain->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(window.getControl<QLabel>("Centered")->alignment(), Qt::Alignment(Qt::AlignCenter));
        // The lower-case "center" is not recognised, so the label keeps the alignment a fresh
        // QLabel has.
        QCOMPARE(window.getControl<QLabel>("Lower")->alignment(), QLabel().alignment());

        auto* choice = window.getControl<QComboBox>("Choice");
        QVERIFY(choice);
        QCOMPARE(choice->styleSheet(), QString("QComboBox { border: 0px; }"));
        QCOMPARE(choice->font().pixelSize(), 20);

        QVERIFY(window.getControl<QLabel>("Own")); // made by the window's hook
        QVERIFY(!window.getControlByName("Unknown"));
        QVERIFY(!window.getControlByName("UnderUnknown"));
        // The second "Twice" entry replaces the first in the name table.
        QCOMPARE(window.getControlByName("Twice")->geometry(), QRect(2, 2, 2, 2)); // the later one
        QCOMPARE(window.getControlByName("Twice")->objectName(), QString("Twice"));
    }

    void buttonSlotIsCalledByName()
    {
        TestWindow window(descriptionPath, "Main");
        auto* close = window.getControl<UiCustomButton>("Close");
        QVERIFY(close);
        // The signal is emitted directly, so no shown window or mouse click is needed to reach the
        // named slot.
        emit close->clicked();
        QCOMPARE(window.hits, 1);
        emit window.getControl<UiCustomButton>("Broken")->clicked(); // unconnected: nothing happens
        QCOMPARE(window.hits, 1);
    }

    void firstMoveScalesToTheScreen_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QRect>("buttonGeometry");
        QTest::addColumn<int>("buttonFontPixels");
        // Ratio 72/96 = 0.75 with truncation: 500 × 252 becomes 375 × 189, the button at (458, 10,
        // 32, 32) becomes (343, 7, 24, 24), since 343.5 and 7.5 drop their halves, and font 14
        // becomes 10.
        QTest::newRow("72 dpi") << 72.0 << QSize(375, 189) << QRect(343, 7, 24, 24) << 10;
        QTest::newRow("96 dpi") << 96.0 << QSize(500, 252) << QRect(458, 10, 32, 32) << 14;
        // Ratio 1.5: 458 becomes 687, 10 becomes 15, 32 becomes 48, font 14 becomes 21 and the
        // window becomes 750 × 378.
        QTest::newRow("144 dpi") << 144.0 << QSize(750, 378) << QRect(687, 15, 48, 48) << 21;
    }
    void firstMoveScalesToTheScreen()
    {
        QFETCH(double, dpi);
        QFETCH(QSize, windowSize);
        QFETCH(QRect, buttonGeometry);
        QFETCH(int, buttonFontPixels);
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), dpi}});
        TestWindow window(descriptionPath, "Main");
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The rescale happens only once the move reaches the window through the event loop, so the
        // size is polled.
        QTRY_COMPARE(window.size(), windowSize);
        QCOMPARE(window.getSizeRatio(), float(dpi / 96.0));
        auto* close = window.getControl<UiCustomButton>("Close");
        QCOMPARE(close->geometry(), buttonGeometry);
        // The button's caption label is resized along with it and covers the whole button.
        QCOMPARE(close->captionLabel()->geometry(), QRect(QPoint(0, 0), buttonGeometry.size()));
        QCOMPARE(close->font().pixelSize(), buttonFontPixels);
    }

    void movingBetweenScreens()
    {
        // Two 1000-pixel screens side by side: the left one at 96 dpi (ratio 1), the right one at
        // 72 dpi (ratio 0.75).
        ScopedScreenLayout screens({{QRect(0, 0, 1000, 1000), 96}, {QRect(1000, 0, 1000, 1000), 72}});
        TestWindow window(descriptionPath, "Main");
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), QSize(500, 252));
        QCOMPARE(window.getCurrentScreen(), 0);

        // The 500-wide window spans x = 800 to 1300, which crosses the border at 1000.
        window.move(800, 100); // straddles both screens: nothing changes
        QTRY_COMPARE(window.pos(), QPoint(800, 100));
        QCOMPARE(window.size(), QSize(500, 252));
        QCOMPARE(window.getSizeRatio(), 1.0f);

        // It now spans 1200 to 1700, inside the second screen, so ratio 0.75 gives 375 × 189 and
        // the button at (343, 7, 24, 24).
        window.move(1200, 100); // wholly on the second screen
        QTRY_COMPARE(window.size(), QSize(375, 189));
        QCOMPARE(window.getCurrentScreen(), 1);
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(343, 7, 24, 24));

        window.move(100, 100); // back: the description's values again, nothing accumulated
        QTRY_COMPARE(window.size(), QSize(500, 252));
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(458, 10, 32, 32));
    }

    void loadTimeRatioIsTheDensestScreen()
    {
        // The denser screen is 192 dpi, giving ratio 2. The button at (458, 10, 32, 32) is built
        // at (916, 20, 64, 64).
        ScopedScreenLayout screens({{QRect(0, 0, 1000, 1000), 72}, {QRect(1000, 0, 1000, 1000), 192}});
        TestWindow window(descriptionPath, "Main");
        // Controls are made at the load-time ratio, before any move.
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(916, 20, 64, 64));
        QCOMPARE(window.size(), QSize(500, 252)); // the window itself keeps the description size
    }

    void secondTopLevelLabelReplacesTheFirst()
    {
        TestWindow window(descriptionPath, "TwoTops");
        // QPointer becomes null when the widget is deleted, which shows that the first label was
        // destroyed rather than kept hidden.
        QPointer<QWidget> first = window.getControlByName("First");
        QCOMPARE(window.centralWidget(), window.getControlByName("Second"));
        // The deletion may be deferred to the event loop, so the check is retried.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!window.getControlByName("OnlyInFirst"));
    }

    void reloadingReplacesTheControls()
    {
        TestWindow window(descriptionPath, "Main");
        QPointer<QWidget> oldBackground = window.getControlByName("Background");
        window.setUiName("TwoTops");
        window.loadUi();
        // Reloading calls the hook again, once for each load.
        QCOMPARE(window.loadedCalls, 2);
        QCOMPARE(window.centralWidget(), window.getControlByName("Second"));
        QTRY_VERIFY(oldBackground.isNull());
        QVERIFY(!window.getControlByName("Close")); // its widget went with the old description
        // The minimum size now matches the "100, 50" Size of "TwoTops".
        QCOMPARE(window.minimumSize(), QSize(100, 50));
    }

    void pixmapsAtTheirSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("svg rasterised at the asked size") << "square.svg" << QSize(37, 21) << QSize(37, 21);
        QTest::newRow("upper-case SVG extension") << "square.SVG" << QSize(10, 10) << QSize(10, 10);
        // PNG files are not scaled to the asked size; the 4 × 3 image keeps its own pixels.
        QTest::newRow("png keeps its size") << "dot.png" << QSize(37, 21) << QSize(4, 3);
        QTest::newRow("missing file is empty") << "missing.svg" << QSize(10, 10) << QSize(0, 0);
        QTest::newRow("empty path is empty") << "" << QSize(10, 10) << QSize(0, 0);
        // Beyond BoundedPicture::kMaxPixels (4096 × 4096) a picture is drawn smaller, in proportion.
        QTest::newRow("svg of 40000 x 40000 drawn at the bound")
            << "square.svg" << QSize(40000, 40000) << QSize(4096, 4096);
        // 40000 × 1000 is 40,000,000 pixels, above 4096 × 4096 = 16,777,216. Both sides shrink by
        // the square root of that ratio, about 0.6476, and are truncated: 25905 × 647, which is
        // 16,760,535 pixels and fits the bound.
        QTest::newRow("wide svg keeps its proportions")
            << "square.svg" << QSize(40000, 1000) << QSize(25905, 647);
        // With no asked size, the SVG's own 40000 × 40000 is used, and it is bounded to 4096 ×
        // 4096 the same way.
        QTest::newRow("svg at its own size of 40000 x 40000") << "huge.svg" << QSize() << QSize(4096, 4096);
        QTest::newRow("png at its own size") << "dot.png" << QSize() << QSize(4, 3);
        // Each FIFO is a named pipe, not a file with contents, and each is expected to produce an
        // empty pixmap.
        QTest::newRow("svg that is a FIFO is empty") << "fifo.svg" << QSize(10, 10) << QSize(0, 0);
        QTest::newRow("png that is a FIFO is empty") << "fifo.png" << QSize() << QSize(0, 0);
    }
    void pixmapsAtTheirSize()
    {
        QFETCH(QString, file);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        // An 8 × 8 SVG filled red throughout, so its corner pixel shows whether it was drawn over
        // the whole image.
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                               R"(<rect width="8" height="8" fill="#ff0000"/></svg>)";
        // Rewritten for every row; opening for writing truncates, so the contents stay the same.
        for (const char* name : {"square.svg", "square.SVG"}) {
            QFile out(dir.filePath(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(svg);
        }
        QFile huge(dir.filePath("huge.svg"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // Every quoted "8" becomes "40000", so both the size and the rectangle grow and the
        // drawing still fills the image.
        huge.write(QByteArray(svg).replace("\"8\"", "\"40000\""));
        huge.close();
        QImage dot(4, 3, QImage::Format_ARGB32);
        dot.fill(Qt::blue);
        QVERIFY(dot.save(dir.filePath("dot.png")));
        for (const char* name : {"fifo.svg", "fifo.png"}) {
            // The fixture folder persists between rows, so each FIFO is made only once. A second
            // attempt would find the path already taken.
            if (!QFileInfo::exists(dir.filePath(name)))
                QVERIFY(makeOddFile(OddFile::Fifo, dir.filePath(name)));
        }

        // An empty name stays empty rather than becoming the folder's own path.
        const QString path = file.isEmpty() ? file : dir.filePath(file);
        const QPixmap pixmap = asked.isValid() ? UiFreeWindow::getPixmap(path, asked.width(), asked.height())
                                               : UiFreeWindow::getPixmap(path);
        QCOMPARE(pixmap.size(), expected);
        // The bottom-right pixel is red only if the SVG was drawn at the full pixmap size, not
        // left at 8 × 8 in a corner. PNGs are blue, so they are skipped.
        if (file.endsWith("svg", Qt::CaseInsensitive) && !pixmap.isNull()) // stretched over the whole image
            QCOMPARE(pixmap.toImage().pixelColor(expected.width() - 1, expected.height() - 1),
                     QColor(Qt::red));
    }

    // Every label that shows a text of a description shows it as written: a text that looks
    // like markup names no file for the window to read.
    void descriptionTextsArePlain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("part");
        QTest::newRow("label") << "Label"
                               << "";
        QTest::newRow("button caption") << "Button"
                                        << "caption";
        QTest::newRow("config button title") << "ConfigButton"
                                             << "title";
        QTest::newRow("config button description") << "ConfigButton"
                                                   << "description";
    }
    void descriptionTextsArePlain()
    {
        QFETCH(QString, name);
        QFETCH(QString, part);
        const MarkupProbe probe;
        const QString markup = probe.text();
        // The same probe text goes into every text key. "ButtonWithLabel" is the description type
        // expected to build a UiConfigButton.
        const QJsonArray controls{control("Label", "QLabel", "0, 0, 300, 20", {{"Text", markup}}),
                                  control("Button", "UiCustomButton", "0, 30, 300, 20", {{"Text", markup}}),
                                  control("ConfigButton", "ButtonWithLabel", "0, 60, 300, 60",
                                          {{"TitleText", markup}, {"DescriptionText", markup}})};
        const QByteArray description =
            oneWindow("500, 252", {control("Back", "QLabel", "0, 0, 500, 252", {}, controls)});
        const QString path = writeFile("markup.json", description);

        TestWindow window(path, "W");
        const QLabel* label = nullptr;
        if (part.isEmpty())
            label = window.getControl<QLabel>(name);
        else if (part == "caption")
            label = window.getControl<UiCustomButton>(name)->captionLabel();
        else if (auto* button = window.getControl<UiConfigButton>(name))
            label = part == "title" ? button->titleLabel() : button->descriptionLabel();
        QVERIFY(label);
        QVERIFY(MarkupProbe::showsPlainText(label, probe.text()));
    }

    // Geometry values near the int range are kept within ±QWIDGETSIZE_MAX once scaled, so
    // that no rectangle built from them overflows.
    void scaledValuesStayInRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<int>("expected");
        const int limit = QWIDGETSIZE_MAX;
        // int max is clamped to QWIDGETSIZE_MAX, which is 16,777,215.
        QTest::newRow("largest int") << std::numeric_limits<int>::max() << 1.0f << limit;
        QTest::newRow("smallest int") << std::numeric_limits<int>::min() << 1.0f << -limit;
        // 1,500,000,000 × 2 would exceed the int range, and the result is clamped to the limit
        // instead.
        QTest::newRow("large value at 2x") << 1500000000 << 2.0f << limit;
        QTest::newRow("just within at 1x") << limit << 1.0f << limit;
        // 458 × 0.75 = 343.5, which is truncated to 343, the same value the 72 dpi rows expect.
        QTest::newRow("usual value at 0.75x") << 458 << 0.75f << 343;
    }
    void scaledValuesStayInRange()
    {
        QFETCH(int, value);
        QFETCH(float, ratio);
        QTEST(UiFreeWindow::scaledValue(value, ratio), "expected");
    }

    void windowWithGeometryNearTheIntRange()
    {
        const int max = std::numeric_limits<int>::max();
        const int min = std::numeric_limits<int>::min();
        const QString maxText = QString::number(max);
        const QString minText = QString::number(min);
        // The config button's margins are set to int min and max. They are checked only by the
        // window being built at all, since no value of theirs is compared.
        const QJsonArray controls{
            control("Button", "UiCustomButton", QStringList{minText, minText, maxText, maxText}.join(", ")),
            control("Config", "ButtonWithLabel", "0, 0, 10, 10",
                    {{"TitleMarginLeft", min}, {"DescriptionMarginTop", max}})};
        const QByteArray description =
            oneWindow(maxText + ", " + maxText,
                      {control("Back", "QLabel", QStringList{maxText, maxText, maxText, maxText}.join(", "),
                               {}, controls)});
        const QString path = writeFile("extreme.json", description);

        // A 192 dpi screen gives ratio 2, so every extreme value would overflow if it were doubled
        // without the clamp.
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 192}});
        TestWindow window(path, "W");
        const int limit = QWIDGETSIZE_MAX;
        QCOMPARE(window.getControlByName("Back")->geometry(), QRect(limit, limit, limit, limit));
        // The int-min x and y are clamped to minus the limit, and the int-max width and height to
        // the limit.
        QCOMPARE(window.getControlByName("Button")->geometry(), QRect(-limit, -limit, limit, limit));
        QCOMPARE(window.maximumSize(), QSize(limit, limit));
    }

    // Rendered onto an opaque page: a grab would start from a transparent pixmap and could not
    // tell a cleared window from one that was never cleared.
    void repaintClearsOnlyWhenWhole_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("alpha");
        // When the whole window is painted, it is cleared to transparent, so the red page's alpha
        // drops to 0.
        QTest::newRow("whole window") << QRect(0, 0, 100, 50) << 0;
        // The point (50, 25) lies inside the partial region (40 to 60, 20 to 30). It stays opaque
        // red because a partial repaint does not clear.
        QTest::newRow("part of it") << QRect(40, 20, 20, 10) << 255;
    }

    void repaintClearsOnlyWhenWhole()
    {
        QFETCH(QRect, region);
        QFETCH(int, alpha);
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 96}});
        TestWindow window(descriptionPath, "TwoTops");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage page(window.size(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::red);
        // The labels have no picture: only the window's own clearing can change the page.
        window.render(&page, region.topLeft(), region, QWidget::DrawChildren);
        QCOMPARE(page.pixelColor(50, 25).alpha(), alpha);
    }
};

QTEST_MAIN(TestFreeWindow)
#include "tst_freewindow.moc"
