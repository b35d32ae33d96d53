// The "remove" message that ends a launcher's busy cursor: its text, its pieces, and what a
// listener on the X server's root window receives.
#include "platform/StartupNotification.h"

#include <QtTest>

#include <X11/Xlib.h>

class TestStartupNotification : public QObject
{
    Q_OBJECT

private slots:
    void removeMessage_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        // An identifier of plain characters follows "ID=" as it is. One with a space, quote or
        // backslash is quoted, with each quote and backslash escaped by a backslash, and an empty
        // identifier becomes a pair of quotes.
        QTest::newRow("launcher id") << QByteArray("gnome-shell-1234-host-plivora-client-0_TIME42")
                                     << QByteArray(
                                            "remove: ID=gnome-shell-1234-host-plivora-client-0_TIME42");
        QTest::newRow("space") << QByteArray("a b") << QByteArray("remove: ID=\"a b\"");
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
        QTest::newRow("empty") << QByteArray() << QByteArray("remove: ID=\"\"");
    }
    void removeMessage()
    {
        QFETCH(QByteArray, id);
        QTEST(StartupNotification::removeMessage(id), "message");
    }

    void pieces_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieces");
        // Pieces are 20 bytes and the message ends with a NUL. So 19 bytes plus the NUL fill one
        // piece exactly, while 20 push the NUL into a second; 45 plus the NUL need 46 bytes, which
        // is three pieces.
        QTest::newRow("shorter than a piece") << 5 << 1;
        QTest::newRow("NUL starts a second piece") << 20 << 2;
        QTest::newRow("NUL ends the first") << 19 << 1;
        QTest::newRow("three pieces") << 45 << 3;
    }
    void pieces()
    {
        QFETCH(int, length);
        const QByteArray message(length, 'x');
        const QList<QByteArray> pieces = StartupNotification::messagePieces(message);
        QTEST(int(pieces.size()), "pieces");
        QByteArray joined;
        for (const QByteArray& piece : pieces) {
            // Every piece, the last one included, is padded to the full 20 bytes.
            QCOMPARE(piece.size(), 20);
            joined += piece;
        }
        QCOMPARE(joined.left(length), message);
        // The byte right after the message must be the ending NUL; it exists because the pieces
        // cover at least length + 1 bytes.
        QCOMPARE(joined.at(length), '\0');
    }

    // On the X server, as a launcher listens: the pieces arrive in order on the root window,
    // BEGIN first, and spell the message.
    void rootWindowReceivesRemove()
    {
        // Opens a connection of its own, separate from the one sendRemove uses, as a listening
        // launcher would.
        Display* listener = XOpenDisplay(nullptr);
        if (!listener)
            QSKIP("no X display");
        const Window root = DefaultRootWindow(listener);
        // Selects root-window events before anything is sent; XSync makes the server register the
        // selection first, so no early piece is missed.
        XSelectInput(listener, root, PropertyChangeMask);
        XSync(listener, False);
        const Atom begin = XInternAtom(listener, "_NET_STARTUP_INFO_BEGIN", False);
        const Atom more = XInternAtom(listener, "_NET_STARTUP_INFO", False);

        const QByteArray id("plivora-test-launch-0123456789_TIME1234");
        QVERIFY(StartupNotification::sendRemove(id));

        QByteArray received;
        QList<Atom> types;
        QElapsedTimer waited;
        waited.start();
        // Reads until a NUL arrives or 5 seconds pass. It polls every 10 ms, so it never blocks in
        // XNextEvent with nothing queued.
        while (!received.contains('\0') && waited.elapsed() < 5000) {
            if (!XPending(listener)) {
                QTest::qWait(10);
                continue;
            }
            XEvent event;
            XNextEvent(listener, &event);
            // Only 8-bit client messages carry the text; other root-window events, such as
            // property changes, are skipped.
            if (event.type != ClientMessage || event.xclient.format != 8)
                continue;
            types.append(event.xclient.message_type);
            // Each message's 20 data bytes are appended whole; the NUL in the last piece marks the
            // end.
            received += QByteArray(event.xclient.data.b, sizeof event.xclient.data.b);
        }
        XCloseDisplay(listener);
        QVERIFY2(received.contains('\0'), "the whole message did not arrive");
        QCOMPARE(received.left(received.indexOf('\0')), "remove: ID=" + id);
        // The first piece must be of type _NET_STARTUP_INFO_BEGIN and every later one
        // _NET_STARTUP_INFO, so a listener can tell where a message starts.
        QCOMPARE(types.first(), begin);
        for (int i = 1; i < types.size(); ++i)
            QCOMPARE(types.at(i), more);
    }

    // An empty identifier sends nothing and reports failure.
    void nothingToSendWithoutId() { QVERIFY(!StartupNotification::sendRemove(QByteArray())); }
};

QTEST_GUILESS_MAIN(TestStartupNotification)
#include "tst_startupnotification.moc"
