// Reading window descriptions: styles, value syntax, source rule and malformed input.
#include "support/OddFiles.h"
#include "ui/InterfaceConfigurator.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps a styles array and a controls list into a document with one window named W, whose Size is
// a comma-separated string; the default makes W read as 500 by 252. Empty styles and controls
// still give a well-formed document with no children.
QByteArray document(const QByteArray& styles, const QByteArray& controls, const QByteArray& size = "500, 252")
{
    return R"({ "styles": [)" + styles + R"(], "windows": [ { "WindowsName": "W", "Size": ")" + size +
           R"(", "children": [)" + controls + "] } ] }";
}

// Maps a column name of the data-driven test to the matching ControlInfo member, so one test body
// can check any field; geometry and image size are packed into QRect and QSize. An unknown name
// gives an invalid QVariant, which matches none of the expected values in the rows.
QVariant field(const ControlInfo& c, const QString& name)
{
    if (name == "name")
        return QString::fromStdString(c.name);
    if (name == "geometry")
        return QRect(c.x, c.y, c.width, c.height);
    if (name == "enable")
        return c.enable;
    if (name == "alignment")
        return QString::fromStdString(c.alignment);
    if (name == "titleFontSize")
        return c.titleFontSize;
    if (name == "fontSize")
        return c.fontSize;
    if (name == "text")
        return QString::fromStdString(c.text);
    if (name == "imageSize")
        return QSize(c.imageWidth, c.imageHeight);
    if (name == "titleFontColor")
        return QString::fromStdString(c.titleFontColor);
    return QVariant();
}

// Controls nested depth levels deep, one per level, each a label named after its level.
QByteArray nestedDocument(int depth)
{
    // The first loop opens one label per level and leaves its children array open for the next
    // level; the second loop closes them all. With depth 2 the text is L1 holding L2 in its
    // children, and with depth 0 the window has no controls.
    QByteArray text;
    for (int level = 1; level <= depth; ++level)
        text += R"({ "Name": "L)" + QByteArray::number(level) +
                R"(", "Type": "QLabel", "Geometry": "0, 0, 9, 9",)"
                R"( "children": [ )";
    for (int level = 1; level <= depth; ++level)
        text += " ] }";
    return document("", text);
}

// An empty list counts 0 and each control adds one to the deepest of its children, so Top holding
// B holding C gives 3.
int treeDepth(const std::vector<ControlInfo>& controls)
{
    int deepest = 0;
    for (const ControlInfo& c : controls)
        deepest = std::max(deepest, 1 + treeDepth(c.children));
    return deepest;
}

// Counts a JSON value and, recursively, every value inside it; iterating a jsoncpp value visits
// array elements or object member values, so a scalar counts 1 and an object with three scalar
// members counts 4.
int jsonNodes(const Json::Value& value)
{
    int nodes = 1;
    for (const Json::Value& member : value)
        nodes += jsonNodes(member);
    return nodes;
}

// Every JSON value that the records of the tree hold.
int keptJsonNodes(const std::vector<ControlInfo>& controls)
{
    // Sums the JSON kept in every record of the tree, so a record that also held the objects of
    // its children would add their values once more for each level above them.
    int nodes = 0;
    for (const ControlInfo& c : controls)
        nodes += jsonNodes(c.jsonValue) + keptJsonNodes(c.children);
    return nodes;
}

// Runs the test body in a fresh working folder, the previous one restored afterwards.
class WorkingFolder
{
public:
    // dir is declared before previous, so the temporary folder exists before the working folder
    // switches to it. The destructor body restores the old path before the members are destroyed,
    // so the folder is no longer current when it is removed.
    WorkingFolder() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    ~WorkingFolder() { QDir::setCurrent(previous); }
    // Compares against the canonical path of the temporary folder because the current path may
    // come back with symbolic links resolved; false means the switch did not happen and relative
    // paths would land in another folder.
    bool isValid() const { return QDir::currentPath() == QDir(dir.path()).canonicalPath(); }

private:
    QTemporaryDir dir;
    QString previous;
};

} // namespace

class TestInterfaceConfigurator : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the styles array, one control, the field to read and the value expected; the
    // control is the only child of window W.
    void controlField_data()
    {
        QTest::addColumn<QByteArray>("styles");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        // Style Big carries a title font size and colour; geo gives every control a full four-part
        // geometry, since a control with a short geometry is skipped.
        const QByteArray big = R"({ "Name": "Big", "TitleFontSize": 11, "TitleFontColor": "red" })";
        const QByteArray geo = R"("Geometry": "1, 2, 3, 4")";
        QTest::newRow("style completes a missing key") << big << "{ " + geo + R"(, "Style": "Big" })"
                                                       << "titleFontSize" << QVariant(11);
        // A style only fills keys the control lacks: its own TitleFontSize 7 wins over the style's
        // 11, and the style's Name is never copied, so a control without a Name reads an empty
        // name.
        QTest::newRow("style never overwrites")
            << big << "{ " + geo + R"(, "Style": "Big", "TitleFontSize": 7 })"
            << "titleFontSize" << QVariant(7);
        QTest::newRow("style keeps the control's name")
            << big << "{ " + geo + R"(, "Style": "Big", "Name": "Mine" })"
            << "name" << QVariant("Mine");
        QTest::newRow("style does not give its name") << big << "{ " + geo + R"(, "Style": "Big" })"
                                                      << "name" << QVariant("");
        // An unknown style name adds nothing, so the title font size stays at its default of 10.
        QTest::newRow("missing style is an empty one") << big << "{ " + geo + R"(, "Style": "Nothing" })"
                                                       << "titleFontSize" << QVariant(10);
        // When two styles share a name the later one is used: 12 rather than 11.
        QTest::newRow("later style of the same name wins")
            << big + R"(, { "Name": "Big", "TitleFontSize": 12 })"
            << "{ " + geo + R"(, "Style": "Big" })"
            << "titleFontSize" << QVariant(12);
        // With neither a style nor a key the title colour is white.
        QTest::newRow("default title colour") << QByteArray() << "{ " + geo + " }"
                                              << "titleFontColor" << QVariant("white");
        // Blanks around the parts are tolerated. In x, 5, 6, 7, 8 the first part is not a number
        // and reads 0, and only the first four of the five parts are used, giving QRect(0, 5, 6,
        // 7).
        QTest::newRow("geometry with blanks")
            << QByteArray() << QByteArray(R"({ "Geometry": " 130, 102, 240, 48" })") << "geometry"
            << QVariant(QRect(130, 102, 240, 48));
        QTest::newRow("geometry part not a number reads 0")
            << QByteArray() << QByteArray(R"({ "Geometry": "x, 5, 6, 7, 8" })") << "geometry"
            << QVariant(QRect(0, 5, 6, 7));
        // Enable is true for the text TRUE, the boolean true or a missing key; the text 1 and the
        // boolean false both give false.
        QTest::newRow("Enable TRUE") << QByteArray() << "{ " + geo + R"(, "Enable": "TRUE" })"
                                     << "enable" << QVariant(true);
        QTest::newRow("Enable boolean true") << QByteArray() << "{ " + geo + R"(, "Enable": true })"
                                             << "enable" << QVariant(true);
        QTest::newRow("Enable text 1") << QByteArray() << "{ " + geo + R"(, "Enable": "1" })"
                                       << "enable" << QVariant(false);
        QTest::newRow("Enable boolean false") << QByteArray() << "{ " + geo + R"(, "Enable": false })"
                                              << "enable" << QVariant(false);
        QTest::newRow("Enable absent") << QByteArray() << "{ " + geo + " }"
                                       << "enable" << QVariant(true);
        // Alignment defaults to Left and is otherwise kept exactly as written, lower case
        // included.
        QTest::newRow("Alignment absent is Left") << QByteArray() << "{ " + geo + " }"
                                                  << "alignment" << QVariant("Left");
        QTest::newRow("Alignment center kept as written")
            << QByteArray() << "{ " + geo + R"(, "Alignment": "center" })"
            << "alignment" << QVariant("center");
        // A numeric font size is truncated, 14.9 to 14, and the boolean true reads as 1, while the
        // text 14 is not read and leaves the default 0.
        QTest::newRow("fractional font size truncated")
            << QByteArray() << "{ " + geo + R"(, "FontSize": 14.9 })"
            << "fontSize" << QVariant(14);
        QTest::newRow("boolean font size") << QByteArray() << "{ " + geo + R"(, "FontSize": true })"
                                           << "fontSize" << QVariant(1);
        QTest::newRow("font size as text keeps the default")
            << QByteArray() << "{ " + geo + R"(, "FontSize": "14" })"
            << "fontSize" << QVariant(0);
        // Text accepts scalars converted to their text, 42 and false, while an object leaves the
        // default empty text.
        QTest::newRow("number as text") << QByteArray() << "{ " + geo + R"(, "Text": 42 })"
                                        << "text" << QVariant("42");
        QTest::newRow("boolean as text") << QByteArray() << "{ " + geo + R"(, "Text": false })"
                                         << "text" << QVariant("false");
        QTest::newRow("object as text keeps the default")
            << QByteArray() << "{ " + geo + R"(, "Text": { "a": 1 } })"
            << "text" << QVariant("");
        QTest::newRow("image size") << QByteArray() << "{ " + geo + R"(, "ImageSize": "20, 30" })"
                                    << "imageSize" << QVariant(QSize(20, 30));
        // ImageSize needs two parts; a single part gives 0 by 0, not a half-filled size.
        QTest::newRow("short image size is 0 by 0") << QByteArray() << "{ " + geo + R"(, "ImageSize": "20" })"
                                                    << "imageSize" << QVariant(QSize(0, 0));
    }
    // Every row must produce exactly one top-level control in W. The helper is called as ::field
    // because the QFETCH variable named field hides it inside this body.
    void controlField()
    {
        QFETCH(QByteArray, styles);
        QFETCH(QByteArray, control);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(document(styles, control)));
        const WindowInfo info = configurator.getWindowInfo("W");
        QCOMPARE(info.controls.size(), size_t(1));
        QCOMPARE(::field(info.controls.front(), field), expected);
    }

    // The record's jsonValue holds the merged object: CaracterWidth comes from style S and Style
    // from the control itself.
    void styledObjectIsKept()
    {
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(document(R"({ "Name": "S", "CaracterWidth": 40 })",
                                                   R"({ "Geometry": "0,0,1,1", "Style": "S" })")));
        const ControlInfo c = configurator.getWindowInfo("W").controls.front();
        QCOMPARE(c.jsonValue["CaracterWidth"].asInt(), 40);
        QCOMPARE(QString::fromStdString(c.jsonValue["Style"].asString()), QString("S"));
    }

    // Style S reaches a child one level below the top control, so styles apply below the top level
    // too; the second A keeps its own geometry and is not merged with the first.
    void treeAndOrder()
    {
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(document(R"({ "Name": "S", "FontSize": 9 })", R"(
            { "Name": "Top", "Geometry": "0, 0, 10, 10", "children": [
                { "Name": "A", "Geometry": "1, 1, 1, 1", "Style": "S" },
                { "Name": "B", "Geometry": "2, 2, 2, 2", "children": [ { "Name": "C", "Geometry": "3,3,3,3" } ] },
                { "Name": "A", "Geometry": "4, 4, 4, 4" } ] })")));
        const WindowInfo info = configurator.getWindowInfo("W");
        QCOMPARE(info.width, 500);
        QCOMPARE(info.height, 252);
        QCOMPARE(info.controls.size(), size_t(1));
        const auto& top = info.controls.front().children;
        QCOMPARE(top.size(), size_t(3));
        QCOMPARE(top[0].name, std::string("A"));
        QCOMPARE(top[0].fontSize, 9);
        QCOMPARE(top[1].children.front().name, std::string("C"));
        QCOMPARE(top[2].name, std::string("A")); // duplicates are both kept, in order
        QCOMPARE(top[2].x, 4);
    }

    // Each row gives a text, the expected size of W and the number of its top-level controls; 0 by
    // 0 with no controls means W was not read at all.
    void malformedDescriptions_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("controls");
        const QByteArray one = R"({ "Geometry": "0, 0, 5, 5" })";
        QTest::newRow("does not parse") << QByteArray("{ \"windows\": [ ") << QSize(0, 0) << 0;
        QTest::newRow("root is an array") << QByteArray("[1, 2]") << QSize(0, 0) << 0;
        QTest::newRow("windows is not an array") << QByteArray(R"({ "windows": 5 })") << QSize(0, 0) << 0;
        // A Size with only one part drops the whole window, not just its size.
        QTest::newRow("short size") << document("", one, "500") << QSize(0, 0) << 0;
        // A three-part geometry skips only that control; the one after it is kept.
        QTest::newRow("short geometry skips the control")
            << document("", R"({ "Geometry": "1, 2, 3" }, )" + one) << QSize(500, 252) << 1;
        // The number 7 in the children list is skipped and the object after it is kept.
        QTest::newRow("control that is not an object") << document("", "7, " + one) << QSize(500, 252) << 1;
        // Children given as an object are not read, but their parent control is kept.
        QTest::newRow("children that are not an array")
            << document("", R"({ "Geometry": "0,0,1,1", "children": { } })") << QSize(500, 252) << 1;
        QTest::newRow("geometry as array skips the control")
            << document("", R"({ "Geometry": [0, 0, 5, 5] })") << QSize(500, 252) << 0;
        // Both a line comment before the root and a block comment inside the list are accepted.
        QTest::newRow("comments allowed")
            << "// windows\n" + document("", one + " /* last */") << QSize(500, 252) << 1;
        // The explicit length of 8 keeps the NUL byte inside the array, so the bytes after it
        // reach the reader and must not spoil the document.
        QTest::newRow("text after NUL ignored")
            << document("", one) + QByteArray("\0garbage", 8) << QSize(500, 252) << 1;
    }
    // The result of initFromText is not checked because rows differ in whether reading succeeds;
    // only what getWindowInfo reports afterwards is compared.
    void malformedDescriptions()
    {
        QFETCH(QByteArray, text);
        QFETCH(QSize, size);
        QFETCH(int, controls);
        InterfaceConfigurator configurator;
        configurator.initFromText(text);
        const WindowInfo info = configurator.getWindowInfo("W");
        QCOMPARE(QSize(info.width, info.height), size);
        QCOMPARE(int(info.controls.size()), controls);
    }

    // getWindows needs an exact match, case included, and an unknown name gives a null value;
    // getWindowInfo for an unknown name reports width 0.
    void unknownWindowIsNull()
    {
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(document("", "")));
        QVERIFY(configurator.getWindows("Other").isNull());
        QVERIFY(configurator.getWindows("w").isNull()); // exact match only
        QVERIFY(!configurator.getWindows("W").isNull());
        QCOMPARE(configurator.getWindowInfo("Other").width, 0);
    }

    // A description in the working folder that cannot be used is reported, and the windows
    // come from the embedded description instead; nothing throws, nothing waits.
    void unusableOverrideFallsBackToEmbedded_data()
    {
        QTest::addColumn<QByteArray>("text"); // empty: an odd file instead
        QTest::addColumn<OddFile>("kind");
        // A thousand nested arrays placed where a control is expected.
        const QByteArray deep = QByteArray(1000, '[') + QByteArray(1000, ']');
        QTest::newRow("nested 1000 deep")
            << document("", deep) << OddFile::Oversized; // within the size bound
        // kMaxNesting arrays, with the document's own object and array levels on top of them,
        // reach past the nesting bound.
        QTest::newRow("nested just too deep")
            << document("", QByteArray(InterfaceConfigurator::kMaxNesting, '[') +
                                QByteArray(InterfaceConfigurator::kMaxNesting, ']'))
            << OddFile::Oversized;
        QTest::newRow("does not parse") << QByteArray("{ \"windows\": [ ") << OddFile::Oversized;
        QTest::newRow("larger than the bound")
            << document("", "") << OddFile::Oversized; // padded beyond the bound below
        // These rows carry empty text: the kind of file, not its content, is what cannot be used.
        QTest::newRow("FIFO") << QByteArray() << OddFile::Fifo;
        QTest::newRow("link to /dev/zero") << QByteArray() << OddFile::LinkToDevZero;
    }
    void unusableOverrideFallsBackToEmbedded()
    {
        QFETCH(QByteArray, text);
        QFETCH(OddFile, kind);
        // The odd file goes into a fresh folder, so nothing in the real working folder or left by
        // another row is read.
        WorkingFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir().mkpath("Resources"));
        // Only the row tagged larger than the bound asks for kMaxDocumentBytes + 1 bytes; every
        // other row uses the length of its text.
        const qint64 size = QByteArray(QTest::currentDataTag()) == "larger than the bound"
                                ? InterfaceConfigurator::kMaxDocumentBytes + 1
                                : text.size();
        QVERIFY(makeOddFile(kind, InterfaceConfigurator::kOverridePath, text, size));

        // QtTest fails the row if this warning never appears, so every unusable file must be
        // reported, not silently passed over.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the embedded description is used instead"));
        InterfaceConfigurator configurator;
        QVERIFY(configurator.init());
        QCOMPARE(configurator.getWindowInfo("UiCodeWindow").width, 500); // the embedded window
        QVERIFY(!configurator.getWindows("UiMainWindowAdvanced").isNull());
    }

    // Controls nested deeper than the bound are left out; the records stay proportional to
    // the number of controls (no record holds the objects of the controls below it).
    void nestedControls_data()
    {
        // Each row gives the depth written and the depth expected to survive; anything past
        // kMaxControlDepth is cut at the bound, so 150 levels keep exactly kMaxControlDepth.
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("keptDepth");
        const int bound = InterfaceConfigurator::kMaxControlDepth;
        QTest::newRow("3 levels") << 3 << 3;
        QTest::newRow("at the bound") << bound << bound;
        QTest::newRow("one level more") << bound + 1 << bound;
        QTest::newRow("150 levels") << 150 << bound;
    }
    void nestedControls()
    {
        QFETCH(int, depth);
        QFETCH(int, keptDepth);
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(nestedDocument(depth)));
        const WindowInfo info = configurator.getWindowInfo("W");
        QCOMPARE(treeDepth(info.controls), keptDepth);
        // Each record keeps its own object of three members: four JSON values.
        QCOMPARE(keptJsonNodes(info.controls), 4 * keptDepth);
    }

    // One container holds kMaxControls + 100 sibling labels, more than a window may have, so the
    // surplus is dropped.
    void controlsPerWindowAreBounded()
    {
        QByteArray siblings;
        // The comma goes before every label but the first, keeping the array valid.
        for (int i = 0; i < InterfaceConfigurator::kMaxControls + 100; ++i)
            siblings += QByteArray(i ? ", " : "") + R"({ "Type": "QLabel", "Geometry": "0, 0, 1, 1" })";
        InterfaceConfigurator configurator;
        QVERIFY(configurator.initFromText(
            document("", R"({ "Geometry": "0, 0, 9, 9", "children": [ )" + siblings + " ] }")));
        const WindowInfo info = configurator.getWindowInfo("W");
        QCOMPARE(info.controls.size(), size_t(1));
        QCOMPARE(int(info.controls.front().children.size()), 499); // the window itself is the 500th
    }

    // In an empty temporary folder the embedded description gives UiCodeWindow 500 wide; a file
    // then written to Resources/windows.json replaces it for a new configurator, 10 wide.
    void workingDirectoryFileWins()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        InterfaceConfigurator embedded;
        QVERIFY(embedded.init());
        QCOMPARE(embedded.getWindowInfo("UiCodeWindow").width, 500);

        QVERIFY(QDir().mkpath("Resources"));
        QFile file("Resources/windows.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"({ "windows": [ { "WindowsName": "UiCodeWindow", "Size": "10, 20", "children": [] } ] })");
        file.close();
        InterfaceConfigurator overridden;
        QVERIFY(overridden.init());
        QCOMPARE(overridden.getWindowInfo("UiCodeWindow").width, 10);
        // It describes fewer windows: the others are simply missing.
        QVERIFY(overridden.getWindows("UiMainWindowAdvanced").isNull());
        // Restores the folder the test started in, so later tests resolve relative paths as
        // before.
        QVERIFY(QDir::setCurrent(previous));
    }
};

QTEST_GUILESS_MAIN(TestInterfaceConfigurator)
#include "tst_interfaceconfigurator.moc"
