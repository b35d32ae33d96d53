// Pasting a room code into the code field: Ctrl+V, Shift+Insert and the middle button (the X
// selection), on a real X server so that both clipboards exist.
#include "ui/UiCodeTextbox.h"
#include "ui/UiFreeWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest>

namespace {

// The three ways a user can paste; each one becomes its own set of data rows.
enum class PasteWay
{
    ControlV,
    ShiftInsert,
    MiddleButton
};

void pasteInto(UiCodeTextbox* box, PasteWay way, const QString& text)
{
    // The application's clipboard. Both the Clipboard and Selection modes must be available;
    // initTestCase checks this.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (way == PasteWay::MiddleButton) {
        // Middle-button paste reads the X selection, not the clipboard, so only the selection is
        // filled for that way.
        clipboard->setText(text, QClipboard::Selection);
        // On X11, setting the clipboard goes through the server. The check retries until the text
        // can be read back, so the paste never sees stale contents.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), text);
        QTest::mouseClick(box, Qt::MiddleButton, Qt::NoModifier, box->rect().center());
        return;
    }
    clipboard->setText(text, QClipboard::Clipboard);
    // Same wait as for the selection, applied here to the ordinary clipboard before the key
    // shortcut is sent.
    QTRY_COMPARE(clipboard->text(QClipboard::Clipboard), text);
    if (way == PasteWay::ControlV)
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    else
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
}

class RecordingWindow : public UiFreeWindow
{
public:
    QList<int> keys;
    // Records every key the box hands on, so the test can check that the paste keys themselves
    // never reach the window.
    void sendKeyPress(QKeyEvent* event) override { keys.append(event->key()); }
};

} // namespace

// Needed so that PasteWay can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(PasteWay)

class TestCodeTextboxPaste : public QObject
{
    Q_OBJECT

private slots:
    // Without a selection clipboard the middle-button rows would test nothing, so the whole test
    // fails up front.
    void initTestCase() { QVERIFY(QGuiApplication::clipboard()->supportsSelection()); }

    void paste_data()
    {
        QTest::addColumn<PasteWay>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("lastEmitted");
        // Five cases for each of three ways make fifteen rows. Each row name is prefixed with the
        // way, which keeps the names unique.
        const QList<QPair<const char*, PasteWay>> ways = {{"ctrl+v", PasteWay::ControlV},
                                                          {"shift+insert", PasteWay::ShiftInsert},
                                                          {"middle button", PasteWay::MiddleButton}};
        for (const auto& way : ways) {
            const QByteArray name(way.first);
            // Pasting "xn-65 a" into an empty box drops the dash and space and upper-cases the
            // letters, giving "XN65A".
            QTest::newRow(name + ": spaces and dashes skipped") << way.second << ""
                                                                << "xn-65 a"
                                                                << "XN65A"
                                                                << "XN65A";
            // Only the first five usable characters of "XN65AB" are kept; the "B" is dropped.
            QTest::newRow(name + ": at most five") << way.second << ""
                                                   << "XN65AB"
                                                   << "XN65A"
                                                   << "XN65A";
            // Nothing usable is pasted, so the box keeps "AB___" and nothing is emitted. The empty
            // expected value stands for "no emission".
            QTest::newRow(name + ": no letters or digits") << way.second << "ab"
                                                           << " -!? "
                                                           << "AB___"
                                                           << "";
            // The box is already full from "ab12c", and the five-character code replaces all of
            // it.
            QTest::newRow(name + ": a whole code replaces a full box") << way.second << "ab12c"
                                                                       << "XN65A"
                                                                       << "XN65A"
                                                                       << "XN65A";
            // After "ab" the cursor is on cell 2, so "1" and "2" fill cells 2 and 3 (the space is
            // skipped), giving "AB12_".
            QTest::newRow(name + ": a piece is typed at the cursor") << way.second << "ab"
                                                                     << "1 2"
                                                                     << "AB12_"
                                                                     << "AB12_";
        }
    }
    void paste()
    {
        QFETCH(PasteWay, way);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, code);
        QFETCH(QString, lastEmitted);
        RecordingWindow window;
        window.setFixedSize(300, 100);
        auto* box = new UiCodeTextbox(&window);
        box->setUiFreeWindow(&window);
        box->setGeometry(10, 10, 240, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The starting text is typed as real key clicks, which leaves the cursor right after it.
        for (const QChar c : before)
            QTest::keyClick(box, c.toLatin1());
        // Only emissions caused by the paste are recorded.
        QSignalSpy changed(box, &UiCodeTextbox::codeChanged);
        pasteInto(box, way, pasted);
        QCOMPARE(box->getCode(), code);
        // A null string compares equal to the empty expected value, so the "no letters" rows pass
        // only if nothing was emitted.
        QCOMPARE(changed.isEmpty() ? QString() : changed.last().at(0).toString(), lastEmitted);
        // A paste is never handed on as a key (the modifier keys alone go on to the window).
        QVERIFY(!window.keys.contains(Qt::Key_V));
        QVERIFY(!window.keys.contains(Qt::Key_Insert));
    }
};

QTEST_MAIN(TestCodeTextboxPaste)
#include "tst_codetextboxpaste.moc"
