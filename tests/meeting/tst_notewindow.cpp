// The note window as the user meets it: typing against the counted limit, pastes, the colours and
// tags, the shake of the counter, the reset between openings and what closing leaves to send.
#include "NoteWindowFixture.h"
#include "meeting/ToolWindowOpening.h"

#include <QApplication>

using Plivora::Advanced::UiNoteWindowAdvanced;

namespace {

// The counted limit: an empty note shows a counter of "102".
const QString letters102(102, QLatin1Char('a'));

// These are the nine colour buttons; the colours and tags tests check the visibility and picture
// of each.
QStringList colourButtons()
{
    return {"ButtonColorYellow", "ButtonColorOrange", "ButtonColorRed",
            "ButtonColorGreen",  "ButtonColorBlue",   "ButtonColorCamel",
            "ButtonColorBrown",  "ButtonColorBlack",  "ButtonColorGray"};
}

// These are the nine tag buttons, shown only while the window is in tag mode.
QStringList tagButtons()
{
    return {"ButtonTagStar",      "ButtonTagExclamation", "ButtonTagQuestion",
            "ButtonTagThumbtack", "ButtonTagDuplicate",   "ButtonTagReload",
            "ButtonTagCheck",     "ButtonTagApproximate", "ButtonTagForbidden"};
}

// The colour in which each character of the editor is drawn, and the colour of the next one typed.
QList<QColor> drawnColours(QTextEdit* editor)
{
    QList<QColor> colours;
    QTextCursor cursor(editor->document());
    // The char format at position i belongs to the character before i, so positions 1 to n give
    // one colour per character.
    for (int i = 1; i <= editor->toPlainText().size(); ++i) {
        cursor.setPosition(i);
        colours.append(cursor.charFormat().foreground().color());
    }
    // The colour of the next typed character is appended, so "Hi\nyou!" yields 7 + 1 = 8 entries.
    colours.append(editor->textColor());
    return colours;
}

} // namespace

class TestNoteWindow : public QObject
{
    Q_OBJECT

private slots:
    void writing_data();
    void writing();
    void counterShake_data();
    void counterShake();
    void shakeRunsOnItsTimer();
    void colours_data();
    void colours();
    void tags_data();
    void tags();
    void reset_data();
    void reset();
    void closing_data();
    void closing();
    void openedByTheToolbar_data();
    void openedByTheToolbar();
};

// The counter shows the units left: a letter costs 1 and a line feed 20. For example, "abc\nde"
// costs 3 + 20 + 2 = 25, leaving 77. Refused keys start the shake; cut pastes do not.
void TestNoteWindow::writing_data()
{
    // "type ..." keys (\n Return, \b Backspace), "press ..." named keys, or "paste ...".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("shaken");

    QTest::newRow("empty") << QStringList{} << ""
                           << "102" << false;
    QTest::newRow("102 letters fill it, the next is swallowed")
        << QStringList{"type " + letters102 + "b"} << letters102 << "0" << true;
    // The refused "b" starts the shake, and Backspace then removes one letter, freeing one unit.
    QTest::newRow("Backspace still works in a full note")
        << QStringList{"type " + letters102 + "b\b"} << QString(101, 'a') << "1" << true;
    // Navigation keys and Delete are never refused, so the full note does not shake, and Delete
    // removes one letter.
    QTest::newRow("102 letters, then arrows and Delete: no shake")
        << QStringList{"type " + letters102, "press Left Up Right Down Left Delete"} << QString(101, 'a')
        << "1" << false;
    QTest::newRow("a line feed counts 20") << QStringList{"type abc\nde"} << "abc\nde"
                                           << "77" << false;
    // 82 letters plus a line feed cost exactly 102, so Return is accepted and the counter reads 0.
    QTest::newRow("Return at 82 accepted")
        << QStringList{"type " + QString(82, 'a') + "\n"} << QString(82, 'a') + "\n"
        << "0" << false;
    // 83 + 20 = 103 exceeds 102, so Return is refused and 102 - 83 = 19 remains.
    QTest::newRow("Return at 83 swallowed")
        << QStringList{"type " + QString(83, 'a') + "\n"} << QString(83, 'a') << "19" << true;
    QTest::newRow("Return in an empty note") << QStringList{"type \n"} << "\n"
                                             << "82" << false;
    QTest::newRow("paste of 150 keeps 102")
        << QStringList{"paste " + QString(150, 'p')} << QString(102, 'p') << "0" << false;
    // The line feed would bring 90 to 110, so the paste is cut before it and the q's are lost too;
    // 102 - 90 = 12.
    QTest::newRow("paste of 90, a line feed and 20 keeps the 90")
        << QStringList{"paste " + QString(90, 'p') + "\n" + QString(20, 'q')} << QString(90, 'p') << "12"
        << false;
    // The typed "abc" cost 3, so only 99 of the 100 pasted letters fit.
    QTest::newRow("paste after typed text keeps what fits")
        << QStringList{"type abc", "paste " + QString(100, 'p')} << "abc" + QString(99, 'p') << "0" << false;
    // The line feeds of a cut paste are gone; the count must not stay behind and refuse Return.
    QTest::newRow("Return after the line feeds of a paste were cut")
        << QStringList{"paste " + QString(101, 'p') + QString(7, '\n'), "type " + QString(100, '\b') + "\n"}
        << "p\n"
        << "81" << false;
}

void TestNoteWindow::writing()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(QString, counter);
    QFETCH(bool, shaken);

    NoteWindowFixture f;
    for (const QString& step : steps) {
        if (step.startsWith("type "))
            f.type(step.mid(5));
        else if (step.startsWith("press "))
            f.press(step.mid(6).split(' '));
        else
            f.paste(step.mid(6));
    }
    QCOMPARE(f.editor->toPlainText(), text);
    QCOMPARE(f.counter->text(), counter);
    QCOMPARE(f.window.isShaking(), shaken);
    QCOMPARE(f.window.noteHasBeenWritten(), !text.isEmpty());
    // A fresh note carries the yellow code and no tag ahead of its text.
    QCOMPARE(f.window.getNote(), "#color=4\n#tag=0\n" + text);
}

// Offsets are in pixels from the resting place, by time since the shake began. The swings shrink
// 4, 3, 1, and the shake is still running at 235 ms but over at 236.
void TestNoteWindow::counterShake_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("offset"); // from the resting place; -99: the shake is over

    QTest::newRow("start") << qint64(0) << 0;
    QTest::newRow("first swing right") << qint64(20) << 4;
    QTest::newRow("first swing left") << qint64(60) << -4;
    QTest::newRow("second swing right") << qint64(100) << 3;
    QTest::newRow("second swing left") << qint64(140) << -3;
    QTest::newRow("third swing right") << qint64(180) << 1;
    QTest::newRow("third swing left") << qint64(220) << -1;
    QTest::newRow("last step") << qint64(235) << 0;
    QTest::newRow("over") << qint64(236) << -99;
}

void TestNoteWindow::counterShake()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(int, offset);

    NoteWindowFixture f;
    // The fixture's clock reads 5000 when the refused "b" starts the shake, so the elapsed values
    // count from there.
    f.nowMs = 5000;
    const QPoint rest = f.counter->pos();
    f.type(letters102 + "b");
    QVERIFY(f.window.isShaking());

    // A key refused while the counter shakes does not start the shake again.
    f.nowMs = 5100;
    f.type("c");
    f.nowMs = 5000 + elapsedMs;
    // One step of the shake is run directly at the chosen time instead of waiting for the timer.
    f.window.timerAction();
    if (offset == -99) {
        QVERIFY(!f.window.isShaking());
        QCOMPARE(f.counter->pos(), rest);
    } else {
        QVERIFY(f.window.isShaking());
        QCOMPARE(f.counter->pos(), rest + QPoint(offset, 0));
    }
    // Both refused keys left the full 102 letters unchanged.
    QCOMPARE(f.editor->toPlainText(), letters102);
}

void TestNoteWindow::shakeRunsOnItsTimer()
{
    NoteWindowFixture f;
    const QRect rest = f.counter->geometry();
    QElapsedTimer clock;
    clock.start();
    // A real elapsed clock lets the window's own timer drive the shake until it ends and the
    // counter is back at rest.
    f.window.setClock([&clock] { return clock.elapsed(); });
    f.type(letters102 + "b");
    QVERIFY(f.window.isShaking());
    QTRY_VERIFY(!f.window.isShaking());
    QCOMPARE(f.counter->geometry(), rest);
}

// Each row gives the colour button, its code in the note, the background sheet name, the text
// colour and the close picture. Only gray differs, with black text and a grey close picture.
void TestNoteWindow::colours_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("textColour");
    QTest::addColumn<QString>("closeImage");

    const QString close = ":/MainWidget/Advanced/note_close.svg";
    QTest::newRow("yellow") << "ButtonColorYellow"
                            << "#color=4"
                            << "yellow" << QColor(Qt::white) << close;
    QTest::newRow("orange") << "ButtonColorOrange"
                            << "#color=8"
                            << "orange" << QColor(Qt::white) << close;
    QTest::newRow("red") << "ButtonColorRed"
                         << "#color=2"
                         << "red" << QColor(Qt::white) << close;
    QTest::newRow("green") << "ButtonColorGreen"
                           << "#color=1"
                           << "green" << QColor(Qt::white) << close;
    QTest::newRow("blue") << "ButtonColorBlue"
                          << "#color=0"
                          << "blue" << QColor(Qt::white) << close;
    QTest::newRow("camel") << "ButtonColorCamel"
                           << "#color=5"
                           << "camel" << QColor(Qt::white) << close;
    QTest::newRow("brown") << "ButtonColorBrown"
                           << "#color=6"
                           << "brown" << QColor(Qt::white) << close;
    QTest::newRow("black") << "ButtonColorBlack"
                           << "#color=7"
                           << "black" << QColor(Qt::white) << close;
    QTest::newRow("gray: black text, black counter, grey close")
        << "ButtonColorGray"
        << "#color=3"
        << "gray" << QColor(Qt::black) << ":/MainWidget/Advanced/note_close_grey.svg";
}

void TestNoteWindow::colours()
{
    QFETCH(QString, button);
    QFETCH(QString, code);
    QFETCH(QString, sheet);
    QFETCH(QColor, textColour);
    QFETCH(QString, closeImage);

    NoteWindowFixture f;
    f.type("Hi\nyou");
    // Going through gray (black text) and then blue (white) means a colour change must recolour
    // text already typed, not only new text.
    f.click("ButtonColorGray"); // from a dark text, unless the row is grey itself
    f.click("ButtonColorBlue"); // and back to white
    f.click(button);
    f.type("!");

    QCOMPARE(f.window.getNote(), code + "\n#tag=0\nHi\nyou!");
    // All 7 characters and the next one share the row's text colour.
    const QList<QColor> expectedColours = QVector<QColor>(8, textColour).toList();
    QCOMPARE(drawnColours(f.editor), expectedColours);
    // Polishing applies the style before the counter's palette is read.
    f.counter->ensurePolished();
    QCOMPARE(f.counter->palette().color(QPalette::WindowText), textColour);
    QCOMPARE(f.button("CloseButton")->getCurrentImage(), closeImage);
    for (const QString& name : colourButtons()) {
        UiCustomButton* b = f.button(name);
        // The selected colour shows its second picture and every other colour its first; all nine
        // stay visible in colour mode.
        QCOMPARE(b->getCurrentImage(), name == button ? b->getImage2() : b->getImage1());
        QVERIFY(b->isVisible());
    }
    auto* background = f.window.getControl<QLabel>("BackgroundColor");
    // The expected background is the sheet's picture rendered at the label's size, then compared
    // pixel by pixel.
    const QImage expected = UiFreeWindow::getPixmap(":/MainWidget/Advanced/note_back_" + sheet + ".svg",
                                                    background->width(), background->height())
                                .toImage();
    // A missing picture would give two null images that compare equal, so a null image fails here
    // first.
    QVERIFY(!expected.isNull());
    QCOMPARE(background->pixmap(Qt::ReturnByValue).toImage(), expected);
}

// Clicking the chosen tag again clears it, and another tag replaces the first.
void TestNoteWindow::tags_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shownTag"); // the button showing its second picture

    QTest::newRow("none") << QStringList{} << "#tag=0"
                          << "";
    QTest::newRow("star") << QStringList{"ButtonTagStar"} << "#tag=1"
                          << "ButtonTagStar";
    QTest::newRow("star twice: no tag") << QStringList{"ButtonTagStar", "ButtonTagStar"} << "#tag=0"
                                        << "";
    QTest::newRow("star, then question") << QStringList{"ButtonTagStar", "ButtonTagQuestion"} << "#tag=3"
                                         << "ButtonTagQuestion";
    QTest::newRow("exclamation") << QStringList{"ButtonTagExclamation"} << "#tag=2"
                                 << "ButtonTagExclamation";
    QTest::newRow("thumbtack") << QStringList{"ButtonTagThumbtack"} << "#tag=4"
                               << "ButtonTagThumbtack";
    QTest::newRow("duplicate") << QStringList{"ButtonTagDuplicate"} << "#tag=5"
                               << "ButtonTagDuplicate";
    QTest::newRow("reload") << QStringList{"ButtonTagReload"} << "#tag=6"
                            << "ButtonTagReload";
    QTest::newRow("check") << QStringList{"ButtonTagCheck"} << "#tag=7"
                           << "ButtonTagCheck";
    QTest::newRow("approximate") << QStringList{"ButtonTagApproximate"} << "#tag=8"
                                 << "ButtonTagApproximate";
    QTest::newRow("forbidden") << QStringList{"ButtonTagForbidden"} << "#tag=9"
                               << "ButtonTagForbidden";
}

void TestNoteWindow::tags()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, code);
    QFETCH(QString, shownTag);

    NoteWindowFixture f;
    // Green is chosen first, so every expected note starts with "#color=1".
    f.click("ButtonColorGreen");
    f.type("Hi");
    f.click("TagButton");
    for (const QString& name : clicks)
        f.click(name);

    QCOMPARE(f.window.getNote(), "#color=1\n" + code + "\nHi");
    // In tag mode the tag button shows its second picture and the colour button its first. The tag
    // buttons are shown and the colour buttons hidden.
    QCOMPARE(f.button("TagButton")->getCurrentImage(), f.button("TagButton")->getImage2());
    QCOMPARE(f.button("ColorButton")->getCurrentImage(), f.button("ColorButton")->getImage1());
    for (const QString& name : tagButtons()) {
        UiCustomButton* b = f.button(name);
        QVERIFY(b->isVisible());
        QCOMPARE(b->getCurrentImage(), name == shownTag ? b->getImage2() : b->getImage1());
    }
    for (const QString& name : colourButtons())
        QVERIFY(!f.button(name)->isVisible());

    // Back to the colours: the tag stays.
    f.click("ColorButton");
    QCOMPARE(f.window.getNote(), "#color=1\n" + code + "\nHi");
    for (const QString& name : tagButtons())
        QVERIFY(!f.button(name)->isVisible());
    QVERIFY(f.button("ButtonColorGreen")->isVisible());
}

// reset(false), used between openings, keeps gray (code 3); reset(true), used at the end of the
// meeting, returns to yellow (code 4).
void TestNoteWindow::reset_data()
{
    QTest::addColumn<bool>("resetColour");
    QTest::addColumn<QString>("code");

    QTest::newRow("next opening keeps the colour") << false << "#color=3";
    QTest::newRow("end of the meeting: yellow") << true << "#color=4";
}

void TestNoteWindow::reset()
{
    QFETCH(bool, resetColour);
    QFETCH(QString, code);

    NoteWindowFixture f;
    f.click("ButtonColorGray");
    f.type("Hi\n");
    f.click("TagButton");
    f.click("ButtonTagStar");
    // Text, tag, counter and mode are reset either way; only the colour depends on the argument.
    f.window.reset(resetColour);

    QVERIFY(!f.window.noteHasBeenWritten());
    QCOMPARE(f.window.getNote(), code + "\n#tag=0\n");
    QCOMPARE(f.editor->toPlainText(), QString());
    QCOMPARE(f.counter->text(), QString("102"));
    QVERIFY(f.window.isColorMode());
    QVERIFY(f.button("ButtonColorYellow")->isVisible());
    QVERIFY(!f.button("ButtonTagStar")->isVisible());
    f.type("ok");
    // Gray writes in black and yellow in white, which shows the kept or reset colour also reaches
    // the editor.
    QCOMPARE(drawnColours(f.editor).constFirst(), QColor(resetColour ? Qt::white : Qt::black));
}

// Validating keeps the note for the toolbar unless it is empty. Closing discards it even with text
// typed.
void TestNoteWindow::closing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sent"); // the note the toolbar sends; empty: none

    QTest::newRow("validated note") << "Hi"
                                    << "ValidButton"
                                    << "#color=4\n#tag=0\nHi";
    QTest::newRow("validated empty note sends nothing") << ""
                                                        << "ValidButton" << QString();
    QTest::newRow("closed note is discarded") << "Hi"
                                              << "CloseButton" << QString();
}

void TestNoteWindow::closing()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, sent);

    NoteWindowFixture f;
    // Each way of closing must emit closed exactly once.
    QSignalSpy closed(&f.window, &UiNoteWindowAdvanced::closed);
    f.type(typed);
    f.click(button);

    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.window.isVisible());
    // What the toolbar reads when the window closes (the bytes are checked at a room).
    QCOMPARE(f.window.noteHasBeenWritten(), !sent.isEmpty());
    if (!sent.isEmpty())
        QCOMPARE(f.window.getNote(), sent);
}

// openToolWindow must both set and clear the stay-on-top flag, so each row first opens the window
// with the other setting.
void TestNoteWindow::openedByTheToolbar_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("kept on top") << true;
    QTest::newRow("not on top") << false;
}

void TestNoteWindow::openedByTheToolbar()
{
    QFETCH(bool, onTop);

    UiNoteWindowAdvanced window;
    // The previous opening had the other setting.
    openToolWindow(window, onTop ? KeepOnTop::No : KeepOnTop::Yes);
    window.close();
    window.reset(false);
    openToolWindow(window, onTop ? KeepOnTop::Yes : KeepOnTop::No);
    window.reset(false);

    QVERIFY(window.isVisible());
    // The window opens application-modal, and the active modal widget is cleared once it closes.
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), &window);
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    window.close();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

QTEST_MAIN(TestNoteWindow)
#include "tst_notewindow.moc"
