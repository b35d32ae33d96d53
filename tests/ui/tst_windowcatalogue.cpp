// The shipped window description: every window builds exactly the controls it is known by.
#include "CatalogueTables.h"
#include "FakeScreenLayout.h"
#include "ui/UiFreeWindow.h"

#include <QLabel>
#include <QtTest>

namespace {

// Builds any window of the catalogue; the entry window's code box is stood in for by a label.
class CatalogueWindowUnderTest : public UiFreeWindow
{
public:
    // The name is set before loadUi, so the load builds the window described under that name.
    explicit CatalogueWindowUnderTest(const QString& name)
    {
        setUiName(name);
        loadUi();
    }
    // Only "UiTextboxCode" gets a widget here, a QLabel placed at the described rectangle so the
    // geometry checks below can pass; every other type gets nullptr.
    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override
    {
        if (info.type != "UiTextboxCode")
            return nullptr;
        auto* box = new QLabel(parent);
        box->setGeometry(info.x, info.y, info.width, info.height);
        return box;
    }
};

// A described control found by collect, with its nesting depth counted from the central widget at
// 0.
struct Built
{
    int depth;
    QWidget* widget;
};

// Walks depth first, appending a widget before its children in children() order, so the result can
// be compared row by row with expected.controls. A widget without control info is skipped along
// with its whole subtree. For example, the central widget is row 0 at depth 0, its first described
// child is row 1 at depth 1, and that child's own child is row 2 at depth 2.
void collect(const UiFreeWindow& window, QWidget* widget, int depth, QVector<Built>& out)
{
    if (!window.getControlInfo(widget))
        return; // a part of a control (a caption, a picture), not a described control
    out.append({depth, widget});
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            collect(window, static_cast<QWidget*>(child), depth + 1, out);
    }
}

} // namespace

class TestWindowCatalogue : public QObject
{
    Q_OBJECT

private slots:
    // One row per catalogue window, named after the window and carrying its index into
    // catalogueWindows().
    void windowHasExactlyItsControls_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < catalogueWindows().size(); ++i)
            QTest::newRow(catalogueWindows().at(i).name) << i;
    }
    void windowHasExactlyItsControls()
    {
        QFETCH(int, index);
        const CatalogueWindow& expected = catalogueWindows().at(index);
        // Holds the screens at a single 4000 by 3000 screen at 96 while this object lives, so the
        // sizes compared below do not follow the machine's own screens.
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 96}});
        CatalogueWindowUnderTest window(expected.name);
        QCOMPARE(window.getWindowInfo().width, expected.width);
        QCOMPARE(window.getWindowInfo().height, expected.height);
        QCOMPARE(window.minimumSize(), QSize(expected.width, expected.height));

        QVector<Built> built;
        collect(window, window.centralWidget(), 0, built);
        // The counts are compared first, so the loop below never indexes past expected.controls.
        QCOMPARE(built.size(), expected.controls.size());
        for (int i = 0; i < built.size(); ++i) {
            const CatalogueControl& c = expected.controls.at(i);
            // Never null here, because collect keeps only widgets that have control info.
            const ControlInfo* record = window.getControlInfo(built.at(i).widget);
            // Failure label such as "row 3 Logo", naming the row and the expected control.
            const QByteArray where = QByteArray("row ") + QByteArray::number(i) + " " + c.name;
            QVERIFY2(built.at(i).depth == c.depth, where);
            QVERIFY2(built.at(i).widget->objectName() == QLatin1String(c.name), where);
            QVERIFY2(record->type == c.type, where);
            // The described rectangle and the built widget's actual geometry must both match.
            QVERIFY2(QRect(record->x, record->y, record->width, record->height) == c.geometry, where);
            QVERIFY2(built.at(i).widget->geometry() == c.geometry, where);
            QVERIFY2(record->slot == c.slot, where);
            QVERIFY2(record->jsonValue["Style"].isNull(), where); // no control uses a style
        }
    }

    void secondLogoIsTheOneFound()
    {
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 96}});
        CatalogueWindowUnderTest window("UiMainWindowAdvanced");
        QCOMPARE(window.getControlByName("Logo")->geometry(), QRect(70, 120, 128, 128));
    }

    // The last widget child of the background is stacked above its siblings, so a SplashScreen
    // that is last and sized 500 by 252 at the origin covers the window.
    void splashCoversTheEntryWindow()
    {
        ScopedScreenLayout screens({{QRect(0, 0, 4000, 3000), 96}});
        CatalogueWindowUnderTest window("UiCodeWindow");
        QWidget* background = window.getControlByName("BackgroundWidget");
        QCOMPARE(window.centralWidget(), background);
        QWidget* last = nullptr;
        for (QObject* child : background->children()) {
            if (child->isWidgetType())
                last = static_cast<QWidget*>(child);
        }
        QCOMPARE(last, window.getControlByName("SplashScreen"));
        QCOMPARE(last->geometry(), QRect(0, 0, 500, 252));
    }

    // Reads raw keys from the control's JSON; the key spellings must match the description
    // exactly.
    void codeBoxKeysReachTheHook()
    {
        CatalogueWindowUnderTest window("UiCodeWindow");
        const ControlInfo* box = window.getControlInfo(window.getControlByName("TextboxCode"));
        QVERIFY(box);
        QCOMPARE(box->jsonValue["CaracterMargin"].asInt(), 8);
        QCOMPARE(box->jsonValue["CaracterWidth"].asInt(), 40);
        QCOMPARE(QString::fromStdString(box->jsonValue["BackgroundCursorImage"].asString()),
                 QString("asset_code_cursor_background.svg"));
    }
};

QTEST_MAIN(TestWindowCatalogue)
#include "tst_windowcatalogue.moc"
