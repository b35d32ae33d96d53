// The room-code field: typing, erasing, moving, the keys it passes on and its layout.
#include "ui/UiCodeTextbox.h"
#include "ui/UiFreeWindow.h"

#include <QKeyEvent>
#include <QtTest>

namespace {

// Records the keys that the box hands to its window.
class KeyRecordingWindow : public UiFreeWindow
{
public:
    // Key codes the box passed on through sendKeyPress, in order; each test row compares this list
    // with its expected forwarded keys.
    QList<int> keys;
    void sendKeyPress(QKeyEvent* event) override { keys.append(event->key()); }
};

// "a" types that text; names in braces are keys: {BS} {Right} {Left} {F5} {Return} {Enter}.
void press(QWidget* box, const QString& token)
{
    // Only these six tokens are treated as named keys. Any other token is typed as text, so "{X}"
    // would type its first character, "{".
    static const QMap<QString, int> named = {{"{BS}", Qt::Key_Backspace},  {"{Right}", Qt::Key_Right},
                                             {"{Left}", Qt::Key_Left},     {"{F5}", Qt::Key_F5},
                                             {"{Return}", Qt::Key_Return}, {"{Enter}", Qt::Key_Enter}};
    QString text;
    int key = 0;
    if (named.contains(token)) {
        key = named.value(token);
        // Backspace carries "\b" as its text and Return and Enter carry "\r". The arrows and F5
        // keep an empty text, so the box can only tell them apart by key code.
        if (key == Qt::Key_Backspace)
            text = QStringLiteral("\b");
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            text = QStringLiteral("\r");
    } else {
        text = token;
        const QChar c = token.at(0).toUpper();
        // For ASCII characters, Qt's key code is the upper-case character code. For example, "a"
        // gives 0x41, which is Qt::Key_A, and "!" gives Qt::Key_Exclam. Anything from 128 up, such
        // as "é", becomes Qt::Key_unknown, which is what the accent row expects to be forwarded.
        key = c.unicode() < 128 ? int(c.unicode()) : int(Qt::Key_unknown);
    }
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers the event synchronously, so the box's code, cursor and emitted signals
    // are already updated when press returns.
    QApplication::sendEvent(box, &event);
}

} // namespace

class TestCodeTextbox : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the keys pressed, every codeChanged value in order, the final code, the final
    // cursor cell and the keys handed to the window.
    void keySequences_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("expectedCodes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QList<int>>("forwarded");

        // Once all five cells are full, the cursor stays on the last cell (index 4), so "d"
        // overwrites "C" rather than being dropped or forwarded.
        QTest::newRow("a b 1 2 c then d") << QStringList{"a", "b", "1", "2", "c", "d"}
                                          << QStringList{"A____", "AB___", "AB1__", "AB12_", "AB12C", "AB12D"}
                                          << "AB12D" << 4 << QList<int>();
        // There are six keys but only five emissions. The second backspace changes nothing and
        // emits nothing, so "X" lands in the cell the first backspace emptied and the cursor ends
        // on cell 3.
        QTest::newRow("A B 1, two backspaces, X refills the erased cell")
            << QStringList{"A", "B", "1", "{BS}", "{BS}", "X"}
            << QStringList{"A____", "AB___", "AB1__", "AB___", "ABX__"} << "ABX__" << 3 << QList<int>();
        QTest::newRow("last character corrected")
            << QStringList{"X", "N", "6", "5", "A", "{BS}", "A"}
            << QStringList{"X____", "XN___", "XN6__", "XN65_", "XN65A", "XN65_", "XN65A"} << "XN65A" << 4
            << QList<int>();
        QTest::newRow("three backspaces after five erase two")
            << QStringList{"a", "b", "c", "d", "e", "{BS}", "{BS}", "{BS}"}
            << QStringList{"A____", "AB___", "ABC__", "ABCD_", "ABCDE", "ABCD_", "ABC__"} << "ABC__" << 3
            << QList<int>();
        // Backspace on an empty box changes nothing, emits nothing and is not forwarded either.
        QTest::newRow("backspace on an empty box")
            << QStringList{"{BS}"} << QStringList() << "_____" << 0 << QList<int>();
        QTest::newRow("backspace after five erases the last")
            << QStringList{"a", "b", "c", "d", "e", "{BS}"}
            << QStringList{"A____", "AB___", "ABC__", "ABCD_", "ABCDE", "ABCD_"} << "ABCD_" << 4
            << QList<int>();
        // After "a", one Left goes to cell 0 and one Right to cell 1. The next two Rights are
        // refused because cell 2 is empty, so the cursor ends on 1.
        QTest::newRow("right arrow stops before an empty cell")
            << QStringList{"a", "{Left}", "{Right}", "{Right}", "{Right}"} << QStringList{"A____"} << "A____"
            << 1 << QList<int>();
        QTest::newRow("left then retype replaces")
            << QStringList{"a", "b", "{Left}", "{Left}", "z"} << QStringList{"A____", "AB___", "ZB___"}
            << "ZB___" << 1 << QList<int>();
        // Retyping the letter a cell already holds still moves the cursor on to cell 1, but no
        // signal is emitted because the code is unchanged.
        QTest::newRow("same letter over itself emits nothing")
            << QStringList{"a", "{Left}", "a"} << QStringList{"A____"} << "A____" << 1 << QList<int>();
        // The cursor is on cell 1 with cells after it filled, so the backspace is not taken by the
        // box. It is forwarded and the code stays "ABC__".
        QTest::newRow("backspace in the middle goes to the window")
            << QStringList{"a", "b", "c", "{Left}", "{Left}", "{BS}"}
            << QStringList{"A____", "AB___", "ABC__"} << "ABC__" << 1 << QList<int>{Qt::Key_Backspace};
        QTest::newRow("space, punctuation, accent and F5 reach the window")
            << QStringList{" ", "!", "-", QString::fromUtf8("é"), "{F5}"} << QStringList() << "_____" << 0
            << QList<int>{Qt::Key_Space, Qt::Key_Exclam, Qt::Key_Minus, Qt::Key_unknown, Qt::Key_F5};
        QTest::newRow("Return and Enter reach the window")
            << QStringList{"a", "{Return}", "{Enter}"} << QStringList{"A____"} << "A____" << 1
            << QList<int>{Qt::Key_Return, Qt::Key_Enter};
    }
    void keySequences()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, expectedCodes);
        QFETCH(QString, code);
        QFETCH(int, cursor);
        QFETCH(QList<int>, forwarded);
        KeyRecordingWindow window;
        UiCodeTextbox box(&window);
        box.setUiFreeWindow(&window);
        box.resize(240, 48);
        // The spy is created before any key, so it records the whole sequence of emissions.
        QSignalSpy changed(&box, &UiCodeTextbox::codeChanged);
        for (const QString& key : keys)
            press(&box, key);
        QStringList emitted;
        for (const QList<QVariant>& args : changed)
            emitted.append(args.at(0).toString());
        QCOMPARE(emitted, expectedCodes);
        QCOMPARE(box.getCode(), code);
        QCOMPARE(box.getCursorIndex(), cursor);
        QCOMPARE(window.keys, forwarded);
    }

    // The spy is created only after the typing. That way, only emissions caused by reset and by
    // the key that follows are counted.
    void resetIsSilent()
    {
        KeyRecordingWindow window;
        UiCodeTextbox box(&window);
        box.setUiFreeWindow(&window);
        box.resize(240, 48);
        for (const QString& key : QStringList{"a", "b", "1", "2", "c"})
            press(&box, key);
        QSignalSpy changed(&box, &UiCodeTextbox::codeChanged);
        box.reset();
        QCOMPARE(box.getCode(), QString("_____"));
        QCOMPARE(box.getCursorIndex(), 0);
        QCOMPARE(changed.count(), 0);
        // The next key fills cell 0 and emits "A____", showing that reset cleared the cells and
        // moved the cursor back to 0.
        press(&box, "a");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QString("A____"));
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("cellX");
        QTest::addColumn<QSize>("cellSize");
        QTest::addColumn<int>("fontPixels");
        // 180 × 36 is 240 × 48 scaled by 0.75. Cells are 28 wide and start at x = 7 + i × (28 +
        // 7), giving 7, 42, 77, 112 and 147; the last cell ends at 175.
        QTest::newRow("240 x 48 at ratio 0.75")
            << QSize(180, 36) << QList<int>{7, 42, 77, 112, 147} << QSize(28, 36) << 16;
        // At full size the cells are 38 wide and the step is 38 + 9 = 47, giving x = 9, 56, 103,
        // 150 and 197; the last cell ends at 235.
        QTest::newRow("240 x 48 at ratio 1")
            << QSize(240, 48) << QList<int>{9, 56, 103, 150, 197} << QSize(38, 48) << 28;
    }
    void layout()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, cellX);
        QFETCH(QSize, cellSize);
        QFETCH(int, fontPixels);
        UiCodeTextbox box;
        box.setCaracterWidth(40); // the layout replaces what the description gave
        box.setCaracterMargin(8);
        box.resize(size);
        box.updateUi();
        QCOMPARE(box.getCaracterWidth(), cellSize.width());
        // The margin the layout settles on is the left offset of the first cell.
        QCOMPARE(box.getCaracterMargin(), cellX.at(0));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(box.cell(i)->geometry(), QRect(QPoint(cellX.at(i), 0), cellSize));
            QCOMPARE(box.cell(i)->font().pixelSize(), fontPixels);
            QCOMPARE(box.cell(i)->alignment(), Qt::Alignment(Qt::AlignCenter));
        }
    }

    void cursorFollowsTheCellAndTheFocus()
    {
        KeyRecordingWindow window;
        window.setFixedSize(300, 100);
        auto* box = new UiCodeTextbox(&window);
        box->setUiFreeWindow(&window);
        box->setGeometry(10, 10, 240, 48);
        // The window must be shown and active before setFocus can actually give the box focus.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->updateUi();
        QVERIFY(box->cursorLabel()->isHidden()); // no focus yet
        box->setFocus();
        // Focus changes arrive through the event loop, so this waits for them instead of checking
        // at once.
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(!box->cursorLabel()->isHidden());
        press(box, "a");
        press(box, "b");
        // After two characters the cursor sits on cell 2, and the cursor label covers exactly that
        // cell.
        QCOMPARE(box->cursorLabel()->geometry(), box->cell(2)->geometry());
        box->clearFocus();
        QTRY_VERIFY(box->cursorLabel()->isHidden());
    }
};

QTEST_MAIN(TestCodeTextbox)
#include "tst_codetextbox.moc"
