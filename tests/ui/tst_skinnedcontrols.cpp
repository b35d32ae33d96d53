// The skinned buttons and the line edit: clicks against drags, pictures, cursor, tool tip,
// layout and focus styles.
#include "support/MarkupProbe.h"
#include "ui/UiConfigButton.h"
#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"
#include "ui/UiFreeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// A 4 by 4 SVG square used as a button picture; its tiny size makes it visible that pixmaps are
// rasterised at the button's size instead.
const char* const kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";

// Sends a synthetic mouse event straight to the widget, so its handler has run when the call
// returns. The left button counts as held for press and move, and no button is held on release.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, const QPoint& global)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends a bare event such as Enter or Leave, which carries no position.
void sendPlain(QWidget* widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

// Pops every override cursor and counts them; it leaves the cursor stack empty, so calling it also
// cleans up after a test.
int overrideCursorDepth()
{
    int depth = 0;
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth;
    }
    return depth;
}

} // namespace

class TestSkinnedControls : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the button class, the movement between press and release, whether the button
    // is active and whether a click is expected. A Manhattan length of 9, as in 5 right 4 down or
    // 9 left, still clicks, while 10, as in 6 right 4 down or 4 left 6 up, does not.
    void pressAndReleaseClickOrDrag_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("click");
        for (const QString kind : {"UiCustomButton", "UiConfigButton"}) {
            const QByteArray k = kind.toLatin1();
            QTest::newRow(k + ", still") << kind << QPoint(0, 0) << true << true;
            QTest::newRow(k + ", 5 right 4 down") << kind << QPoint(5, 4) << true << true;
            QTest::newRow(k + ", 6 right 4 down") << kind << QPoint(6, 4) << true << false;
            QTest::newRow(k + ", 9 left") << kind << QPoint(-9, 0) << true << true;
            QTest::newRow(k + ", 4 left 6 up") << kind << QPoint(-4, -6) << true << false;
        }
        // An inactive UiConfigButton never emits clicked, whether still or dragged, while a
        // deactivated UiCustomButton still does.
        QTest::newRow("inactive UiConfigButton, still") << "UiConfigButton" << QPoint(0, 0) << false << false;
        QTest::newRow("inactive UiConfigButton, drag") << "UiConfigButton" << QPoint(20, 0) << false << false;
        QTest::newRow("deactivated UiCustomButton still clicks")
            << "UiCustomButton" << QPoint(0, 0) << false << true;
    }
    void pressAndReleaseClickOrDrag()
    {
        QFETCH(QString, kind);
        QFETCH(QPoint, moved);
        QFETCH(bool, active);
        QFETCH(bool, click);
        // The button sits on a label that fills the window and is told its parent window, so its
        // drags move that window.
        UiFreeWindow window;
        window.setFixedSize(300, 200);
        auto* background = new QLabel;
        window.setCentralWidget(background);
        QLabel* button = nullptr;
        if (kind == "UiCustomButton") {
            auto* b = new UiCustomButton(background);
            b->setParentWindow(&window);
            b->setActivated(active);
            button = b;
        } else {
            auto* b = new UiConfigButton(background);
            b->setParentWindow(&window);
            b->setActive(active);
            button = b;
        }
        button->setGeometry(50, 50, 60, 60);
        window.move(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window system may place the window after show returns, so the test waits until it is
        // at 200, 100 before measuring anything.
        QTRY_COMPARE(window.pos(), QPoint(200, 100));
        QSignalSpy clicked(button, SIGNAL(clicked()));

        const QPoint local(10, 10);
        // The global point is taken after the window has settled, so press, move and release agree
        // with its real place on screen.
        const QPoint global = button->mapToGlobal(local);
        sendMouse(button, QEvent::MouseButtonPress, local, global);
        sendMouse(button, QEvent::MouseMove, local + moved, global + moved);
        sendMouse(button, QEvent::MouseButtonRelease, local + moved, global + moved);

        // Click and drag are judged apart: rows that still click also expect the window shifted by
        // their movement.
        QCOMPARE(clicked.count(), click ? 1 : 0);
        QTRY_COMPARE(window.pos(), QPoint(200, 100) + moved); // the window follows the mouse
    }

    void backgroundDragsTheWindow()
    {
        UiFreeWindow window;
        window.setFixedSize(300, 200);
        auto* background = new QLabel;
        window.setCentralWidget(background);
        window.move(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.pos(), QPoint(200, 100));
        // A label does not take the mouse: the window gets the events and follows the mouse.
        const QPoint global = background->mapToGlobal(QPoint(20, 20));
        sendMouse(background, QEvent::MouseButtonPress, QPoint(20, 20), global);
        sendMouse(background, QEvent::MouseMove, QPoint(50, 30), global + QPoint(30, 10));
        sendMouse(background, QEvent::MouseButtonRelease, QPoint(50, 30), global + QPoint(30, 10));
        // The window moves by the global movement of 30, 10, from 200, 100 to 230, 110.
        QTRY_COMPARE(window.pos(), QPoint(230, 110));
    }

    void moveWithoutPressDoesNotDrag()
    {
        UiFreeWindow window;
        auto* button = new UiCustomButton(&window);
        button->setParentWindow(&window);
        button->setGeometry(0, 0, 40, 40);
        window.move(100, 100);
        // The window is neither shown nor pressed on, so a move to a distant global point must
        // leave its position unchanged.
        sendMouse(button, QEvent::MouseMove, QPoint(5, 5), QPoint(300, 300));
        QCOMPARE(window.pos(), QPoint(100, 100));
    }

    void setImage1ShowsOnlyOnAnEmptyButton_data()
    {
        // Whether the button had a picture before, and which file it shows after setImage1.
        QTest::addColumn<bool>("hadPicture");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without a picture") << false << "b.svg";
        QTest::newRow("with a picture") << true << "a.svg";
    }
    void setImage1ShowsOnlyOnAnEmptyButton()
    {
        QFETCH(bool, hadPicture);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        // Both pictures are real files in a temporary folder, so loading either of them can
        // succeed.
        for (const char* name : {"a.svg", "b.svg"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kSquareSvg);
        }
        UiCustomButton button;
        button.resize(20, 10);
        if (hadPicture)
            button.setCurrentImage(dir.filePath("a.svg"));
        // setImage1 always records its file, but changes the shown picture only when the button
        // had none.
        button.setImage1(dir.filePath("b.svg"));
        QCOMPARE(button.getImage1(), dir.filePath("b.svg"));
        QCOMPARE(button.getCurrentImage(), dir.filePath(shown));
        QVERIFY(!button.pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(button.pixmap(Qt::ReturnByValue).size(), QSize(20, 10)); // rasterised at the button's size
    }

    void handCursorWhileHovered_data()
    {
        // Both button classes, each tried active and inactive.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("active");
        QTest::newRow("UiCustomButton, activated") << "UiCustomButton" << true;
        QTest::newRow("UiCustomButton, deactivated") << "UiCustomButton" << false;
        QTest::newRow("UiConfigButton, active") << "UiConfigButton" << true;
        QTest::newRow("UiConfigButton, inactive") << "UiConfigButton" << false;
    }
    void handCursorWhileHovered()
    {
        QFETCH(QString, kind);
        QFETCH(bool, active);
        std::unique_ptr<QLabel> button;
        if (kind == "UiCustomButton") {
            auto b = std::make_unique<UiCustomButton>();
            b->setActivated(active);
            button = std::move(b);
        } else {
            auto b = std::make_unique<UiConfigButton>();
            b->setActive(active);
            button = std::move(b);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor); // someone else's cursor must survive
        // Enter on an active button pushes a pointing-hand cursor above the wait cursor; an
        // inactive one pushes nothing.
        sendPlain(button.get(), QEvent::Enter);
        if (active) {
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        } else {
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        sendPlain(button.get(), QEvent::Leave);
        // After Leave the wait cursor is back on top: the button removed only what it had pushed.
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Exactly one cursor is left; counting also empties the stack, so the next row starts
        // clean.
        QCOMPARE(overrideCursorDepth(), 1);
    }

    void toolTipAfterOneSecond_data()
    {
        // Rows give the tool-tip text, whether the mouse leaves before the timer fires, and
        // whether the tip should be visible once it has fired.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leaveEarly");
        QTest::addColumn<bool>("shown");
        QTest::newRow("stays hovered") << "Close" << false << true;
        QTest::newRow("leaves within a second") << "Close" << true << false;
        QTest::newRow("no tool-tip text") << "" << false << false;
    }
    void toolTipAfterOneSecond()
    {
        QFETCH(QString, text);
        QFETCH(bool, leaveEarly);
        QFETCH(bool, shown);
        // Hides any tip left from earlier, so visibility afterwards comes from this row alone.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        UiCustomButton button;
        button.setToolTipText(text);
        button.resize(30, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The delay comes from a child timer found by its object name toolTipTimer, with an
        // interval of 1000 ms.
        auto* timer = button.findChild<QTimer*>("toolTipTimer");
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1000);
        QSignalSpy fired(timer, &QTimer::timeout);
        QElapsedTimer elapsed;
        elapsed.start();
        sendPlain(&button, QEvent::Enter);
        // Enter starts the timer only when there is text; with none the row ends here.
        QCOMPARE(timer->isActive(), !text.isEmpty());
        if (text.isEmpty())
            return;
        if (leaveEarly)
            sendPlain(&button, QEvent::Leave);
        // The timer still fires after an early Leave, but then no tip is shown; the wait allows
        // three times the interval.
        QVERIFY(fired.wait(3000));
        // 990 rather than 1000 leaves a small margin for timer granularity.
        QVERIFY(elapsed.elapsed() >= 990);
        QCOMPARE(QToolTip::isVisible(), shown);
        if (shown)
            QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    // A tool tip of a description that looks like markup is shown as written: the window
    // reads no file for it.
    void toolTipMarkupIsShownAsWritten()
    {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const MarkupProbe probe;
        UiCustomButton button;
        button.setToolTipText(probe.text());
        button.resize(30, 30);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        sendPlain(&button, QEvent::Enter);
        // The timeout leaves room for the one-second delay before the tip appears.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
        const QLabel* tip = nullptr;
        // QTipLabel is the class Qt uses for its tool-tip window; the visible one among the
        // top-level widgets is the tip just shown.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = qobject_cast<QLabel*>(widget);
        }
        QVERIFY(tip);
        QVERIFY(!MarkupProbe::drawsThePicture(tip));
        QToolTip::hideText();
    }

    void captionStyle_data()
    {
        // With no colour the style sheet only removes the border; a colour is appended as a color
        // rule after it.
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("style");
        QTest::newRow("no colour") << ""
                                   << "border:0px;";
        QTest::newRow("colour") << "rgba(254, 79, 0, 255)"
                                << "border:0px;color : rgba(254, 79, 0, 255);";
    }
    void captionStyle()
    {
        QFETCH(QString, color);
        QFETCH(QString, style);
        UiCustomButton button;
        button.resize(136, 32);
        button.setFontcolor(color);
        button.setContent("Update available");
        // updateTextLabelSize makes the caption fill the whole button, 136 by 32 at 0, 0.
        button.updateTextLabelSize();
        QCOMPARE(button.captionLabel()->styleSheet(), style);
        QCOMPARE(button.captionLabel()->geometry(), QRect(0, 0, 136, 32));
        QCOMPARE(button.getContent(), QString("Update available"));
    }

    void configButtonLayout_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QRect>("title");
        QTest::addColumn<QRect>("descriptionRect");
        // In a 60-high button the 48-square picture sits 6 from the top, (60 - 48) / 2. The title
        // starts at its left margin 70 and spans the remaining 130 of 200, 20 high with a
        // description and the full 60 without one; the description starts at 72, 25 and spans 128.
        QTest::newRow("60 high with a description")
            << "Details" << QRect(24, 6, 48, 48) << QRect(70, 0, 130, 20) << QRect(72, 25, 128, 40);
        QTest::newRow("60 high without a description")
            << "" << QRect(24, 6, 48, 48) << QRect(70, 0, 130, 60) << QRect(72, 25, 128, 40);
    }
    void configButtonLayout()
    {
        QFETCH(QString, description);
        QFETCH(QRect, picture);
        QFETCH(QRect, title);
        QFETCH(QRect, descriptionRect);
        UiConfigButton button;
        button.resize(200, 60);
        button.setTitle("Title");
        button.setDescription(description);
        button.setTitleMarginLeft(70);
        button.setTitleMarginTop(13); // stored, not laid out
        button.setDescriptionMarginLeft(72);
        button.setDescriptionMarginTop(25);
        button.setTitleFontSize(11);
        button.setTitleFontColor("white");
        QCOMPARE(button.pictureLabel()->geometry(), picture);
        QCOMPARE(button.titleLabel()->geometry(), title);
        QCOMPARE(button.descriptionLabel()->geometry(), descriptionRect);
        QCOMPARE(button.titleLabel()->font().pointSize(), 11);
        QCOMPARE(button.titleLabel()->styleSheet(),
                 QString("QLabel { color : white; background-image: none;  }"));
        QCOMPARE(button.titleLabel()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(button.descriptionLabel()->text(), description);
    }

    void lineEditFocusStyles()
    {
        UiCustomLineEdit edit;
        // The rule set here is carried into the rebuilt sheet: focus in gives black text, focus
        // out grey rgb(160,160,160), both with a transparent background and 3 px left padding.
        edit.setStyleSheet("QLineEdit { border : 0px }");
        QCOMPARE(edit.focusPolicy(), Qt::ClickFocus);
        QCOMPARE(edit.cursor().shape(), Qt::IBeamCursor);
        QSignalSpy focused(&edit, &UiCustomLineEdit::focused);

        // Focus events are sent directly, so the style changes do not depend on the window really
        // gaining focus.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&edit, &in);
        QCOMPARE(edit.styleSheet(),
                 QString("QLineEdit { color: black; selection-color: black; border : 0px ; "
                         "background-color: rgba(0, 0, 0, 0%) ; padding-left: 3px;}"));
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(&edit, &out);
        QCOMPARE(edit.styleSheet(), QString("QLineEdit { color: rgb(160,160,160); selection-color: black; "
                                            "border : 0px ; background-color: rgba(0, 0, 0, 0%) ; "
                                            "padding-left: 3px;}"));
        // With the sheet cleared, clearFocus leaves kUnfocusedStyle as the whole sheet.
        edit.setStyleSheet(QString());
        edit.clearFocus();
        QCOMPARE(edit.styleSheet(), QString(UiCustomLineEdit::kUnfocusedStyle));
        // focused is emitted three times, true and then false twice, in the order of the events
        // above.
        QCOMPARE(focused.count(), 3);
        QCOMPARE(focused.at(0).at(0).toBool(), true);
        QCOMPARE(focused.at(1).at(0).toBool(), false);
        QCOMPARE(focused.at(2).at(0).toBool(), false);
    }
};

QTEST_MAIN(TestSkinnedControls)
#include "tst_skinnedcontrols.moc"
