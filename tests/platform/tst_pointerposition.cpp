#include "platform/PointerPosition.h"

#include <QtTest>

#include <X11/Xlib.h>

// Runs on its own 1366 x 768 X server (see CMakeLists.txt): it moves the pointer.
class TestPointerPosition : public QObject
{
    Q_OBJECT
private slots:
    void followsThePointer_data();
    void followsThePointer();
};

void TestPointerPosition::followsThePointer_data()
{
    QTest::addColumn<QPoint>("place");

    QTest::newRow("top left corner") << QPoint(0, 0);
    QTest::newRow("inside") << QPoint(683, 17);
    QTest::newRow("bottom right corner") << QPoint(1365, 767);
}

// Moved by another client of the display, as the user's hand moves it.
void TestPointerPosition::followsThePointer()
{
    QFETCH(QPoint, place);
    Display* mover = XOpenDisplay(nullptr);
    QVERIFY(mover);
    const std::unique_ptr<PointerPosition> pointer = PointerPosition::open();
    QVERIFY(pointer);
    XWarpPointer(mover, None, DefaultRootWindow(mover), 0, 0, 0, 0, place.x(), place.y());
    XSync(mover, False);
    XCloseDisplay(mover);
    QCOMPARE(pointer->position(), std::optional<QPoint>(place));
}

QTEST_APPLESS_MAIN(TestPointerPosition)
#include "tst_pointerposition.moc"
