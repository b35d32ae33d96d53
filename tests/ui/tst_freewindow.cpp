// The free window: building controls from a description, scaling to the screen's density,
// the name and record tables, the subclass hook and reloading.
#include "FakeScreenLayout.h"
#include "ui/UiCustomButton.h"
#include "ui/UiFreeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

// A window with one slot for descriptions to name and a control type of its own.
class TestWindow : public UiFreeWindow
{
    Q_OBJECT

public:
    TestWindow(const QString& file, const QString& name)
    {
        setDescriptionFile(file);
        setUiName(name);
        loadUi();
    }
    int hits = 0;
    int loadedCalls = 0;

    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override
    {
        if (info.type != "OwnType")
            return nullptr;
        auto* label = new QLabel(parent);
        label->setGeometry(info.x, info.y, info.width, info.height);
        return label;
    }
    void onUiLoaded() override { ++loadedCalls; }

public slots:
    void stlHit() { ++hits; }
};

} // namespace

class TestFreeWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString descriptionPath;

private slots:
    void initTestCase()
    {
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
        QCOMPARE(QApplication::font().family(), QString("Muli"));
        QCOMPARE(QApplication::font().pixelSize(), 14);
        QCOMPARE(window.loadedCalls, 1);
        QCOMPARE(window.getSizeRatio(), 0.0f); // the first move or resize rescales
    }

    void controlsFromTheDescription()
    {
        ScopedScreenLayout screens({{QRect(0, 0, 1920, 1080), 96}});
        TestWindow window(descriptionPath, "Main");
        QCOMPARE(window.centralWidget(), window.getControlByName("Background"));
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(458, 10, 32, 32));
        QCOMPARE(window.getControlByName("Close")->parentWidget(), window.getControlByName("Background"));

        auto* plain = window.getControl<QLabel>("Plain");
        QCOMPARE(plain->alignment(), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(window.getControl<QLabel>("Centered")->alignment(), Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(window.getControl<QLabel>("Lower")->alignment(), QLabel().alignment());

        auto* choice = window.getControl<QComboBox>("Choice");
        QVERIFY(choice);
        QCOMPARE(choice->styleSheet(), QString("QComboBox { border: 0px; }"));
        QCOMPARE(choice->font().pixelSize(), 20);

        QVERIFY(window.getControl<QLabel>("Own")); // made by the window's hook
        QVERIFY(!window.getControlByName("Unknown"));
        QVERIFY(!window.getControlByName("UnderUnknown"));
        QCOMPARE(window.getControlByName("Twice")->geometry(), QRect(2, 2, 2, 2)); // the later one
        QCOMPARE(window.getControlByName("Twice")->objectName(), QString("Twice"));
    }

    void buttonSlotIsCalledByName()
    {
        TestWindow window(descriptionPath, "Main");
        auto* close = window.getControl<UiCustomButton>("Close");
        QVERIFY(close);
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
        QTest::newRow("72 dpi") << 72.0 << QSize(375, 189) << QRect(343, 7, 24, 24) << 10;
        QTest::newRow("96 dpi") << 96.0 << QSize(500, 252) << QRect(458, 10, 32, 32) << 14;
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
        QTRY_COMPARE(window.size(), windowSize);
        QCOMPARE(window.getSizeRatio(), float(dpi / 96.0));
        auto* close = window.getControl<UiCustomButton>("Close");
        QCOMPARE(close->geometry(), buttonGeometry);
        QCOMPARE(close->captionLabel()->geometry(), QRect(QPoint(0, 0), buttonGeometry.size()));
        QCOMPARE(close->font().pixelSize(), buttonFontPixels);
    }

    void movingBetweenScreens()
    {
        ScopedScreenLayout screens({{QRect(0, 0, 1000, 1000), 96}, {QRect(1000, 0, 1000, 1000), 72}});
        TestWindow window(descriptionPath, "Main");
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), QSize(500, 252));
        QCOMPARE(window.getCurrentScreen(), 0);

        window.move(800, 100); // straddles both screens: nothing changes
        QTRY_COMPARE(window.pos(), QPoint(800, 100));
        QCOMPARE(window.size(), QSize(500, 252));
        QCOMPARE(window.getSizeRatio(), 1.0f);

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
        ScopedScreenLayout screens({{QRect(0, 0, 1000, 1000), 72}, {QRect(1000, 0, 1000, 1000), 192}});
        TestWindow window(descriptionPath, "Main");
        // Controls are made at the load-time ratio, before any move.
        QCOMPARE(window.getControlByName("Close")->geometry(), QRect(916, 20, 64, 64));
        QCOMPARE(window.size(), QSize(500, 252)); // the window itself keeps the description size
    }

    void secondTopLevelLabelReplacesTheFirst()
    {
        TestWindow window(descriptionPath, "TwoTops");
        QPointer<QWidget> first = window.getControlByName("First");
        QCOMPARE(window.centralWidget(), window.getControlByName("Second"));
        QTRY_VERIFY(first.isNull());
        QVERIFY(!window.getControlByName("OnlyInFirst"));
    }

    void reloadingReplacesTheControls()
    {
        TestWindow window(descriptionPath, "Main");
        QPointer<QWidget> oldBackground = window.getControlByName("Background");
        window.setUiName("TwoTops");
        window.loadUi();
        QCOMPARE(window.loadedCalls, 2);
        QCOMPARE(window.centralWidget(), window.getControlByName("Second"));
        QTRY_VERIFY(oldBackground.isNull());
        QVERIFY(!window.getControlByName("Close")); // its widget went with the old description
        QCOMPARE(window.minimumSize(), QSize(100, 50));
    }

    void pixmapsAtTheirSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("svg rasterised at the asked size") << "square.svg" << QSize(37, 21) << QSize(37, 21);
        QTest::newRow("upper-case SVG extension") << "square.SVG" << QSize(10, 10) << QSize(10, 10);
        QTest::newRow("png keeps its size") << "dot.png" << QSize(37, 21) << QSize(4, 3);
        QTest::newRow("missing file is empty") << "missing.svg" << QSize(10, 10) << QSize(0, 0);
        QTest::newRow("empty path is empty") << "" << QSize(10, 10) << QSize(0, 0);
    }
    void pixmapsAtTheirSize()
    {
        QFETCH(QString, file);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                               R"(<rect width="8" height="8" fill="#ff0000"/></svg>)";
        for (const char* name : {"square.svg", "square.SVG"}) {
            QFile out(dir.filePath(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(svg);
        }
        QImage dot(4, 3, QImage::Format_ARGB32);
        dot.fill(Qt::blue);
        QVERIFY(dot.save(dir.filePath("dot.png")));

        const QPixmap pixmap = UiFreeWindow::getPixmap(file.isEmpty() ? file : dir.filePath(file),
                                                       asked.width(), asked.height());
        QCOMPARE(pixmap.size(), expected);
        if (file.endsWith("svg", Qt::CaseInsensitive) && !pixmap.isNull()) // stretched over the whole image
            QCOMPARE(pixmap.toImage().pixelColor(asked.width() - 1, asked.height() - 1), QColor(Qt::red));
    }

    void fullRepaintClearsTheWindow()
    {
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 96}});
        TestWindow window(descriptionPath, "TwoTops");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The labels have no picture: a full repaint leaves the window fully transparent.
        const QImage image = window.grab().toImage();
        QCOMPARE(image.pixelColor(50, 25).alpha(), 0);
    }
};

QTEST_MAIN(TestFreeWindow)
#include "tst_freewindow.moc"
