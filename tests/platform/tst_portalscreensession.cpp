/*
 * Drives PortalScreenSession against FakePortal, a portal served under a name of its own on the
 * session bus, so each way a portal can answer is met without a desktop or a user. Each test
 * starts the fake portal and points Options::service at the name it returns. It then runs start()
 * on a second thread while the main thread keeps handling events. Afterwards it checks the
 * Outcome, the order and options of the portal requests, the restore token kept and, for input,
 * the exact calls the portal received. Every test skips when DBUS_SESSION_BUS_ADDRESS is unset.
 */
#include "FakePortal.h"

#include "platform/linux/PortalInputBackend.h"
#include "platform/linux/PortalScreenSession.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>

// Lets PortalScreenSession::Outcome be a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(PortalScreenSession::Outcome)

namespace {

// Property reads are left out, so the lists compare only the session's requests, in the order they
// were made.
QStringList methodNames(const QList<FakePortal::Call>& calls)
{
    QStringList names;
    for (const FakePortal::Call& call : calls) {
        if (call.method != QLatin1String("Properties.Get")) {
            names.append(call.method);
        }
    }
    return names;
}

// Returns the first call of that name. The pointer points into calls, so it is valid only while
// that list lives.
const FakePortal::Call* findCall(const QList<FakePortal::Call>& calls, const QString& method)
{
    for (const FakePortal::Call& call : calls) {
        if (call.method == method) {
            return &call;
        }
    }
    return nullptr;
}

} // namespace

class TestPortalScreenSession : public QObject
{
    Q_OBJECT
private:
    // Runs start() on a thread of its own, as the grabber does, while this thread stays free.
    static PortalScreenSession::Outcome startOnThread(PortalScreenSession& session,
                                                      qint64* elapsedMs = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        // start() runs on a thread from std::async while this thread handles its events every 10
        // ms, instead of blocking in get() for the whole start.
        std::future<PortalScreenSession::Outcome> outcome =
            std::async(std::launch::async, [&] { return session.start(); });
        while (outcome.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            QCoreApplication::processEvents();
        }
        // elapsedMs, when given, covers the whole start, for the tests that bound how long it may
        // take.
        if (elapsedMs) {
            *elapsedMs = timer.elapsed();
        }
        return outcome.get();
    }

    void requireBus()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("No session bus (DBUS_SESSION_BUS_ADDRESS unset): run inside the private desktop session");
        }
    }

private slots:
    // answeredWith1 and answeredWith2 name the method whose request the fake portal answers with
    // response 1 or 2 instead of 0. silent names a method it never answers, and error one it
    // answers with a D-Bus error. methods is the expected order of requests.
    void outcomes_data()
    {
        QTest::addColumn<bool>("remoteDesktop");
        QTest::addColumn<QString>("answeredWith1");
        QTest::addColumn<QString>("answeredWith2");
        QTest::addColumn<QString>("silent");
        QTest::addColumn<QString>("error");
        QTest::addColumn<PortalScreenSession::Outcome>("outcome");
        QTest::addColumn<QStringList>("methods");

        const QStringList remote{"RemoteDesktop.CreateSession", "RemoteDesktop.SelectDevices",
                                 "ScreenCast.SelectSources", "RemoteDesktop.Start"};
        QTest::newRow("remote desktop session") << true << ""
                                                << ""
                                                << ""
                                                << "" << PortalScreenSession::Outcome::Started << remote;
        QTest::newRow("screen cast only")
            << false << ""
            << ""
            << ""
            << "" << PortalScreenSession::Outcome::Started
            << QStringList{"ScreenCast.CreateSession", "ScreenCast.SelectSources", "ScreenCast.Start"};
        // Response 1 on Start is expected as Refused, and response 2 as Failed.
        QTest::newRow("dialog cancelled") << true << "Start"
                                          << ""
                                          << ""
                                          << "" << PortalScreenSession::Outcome::Refused << remote;
        QTest::newRow("portal fails") << true << ""
                                      << "Start"
                                      << ""
                                      << "" << PortalScreenSession::Outcome::Failed << remote;
        QTest::newRow("dialog never answers") << true << ""
                                              << ""
                                              << "Start"
                                              << "" << PortalScreenSession::Outcome::TimedOut << remote;
        // When SelectSources never answers or fails, Start is never reached, so only the first
        // three methods appear.
        QTest::newRow("sources never answer")
            << true << ""
            << ""
            << "SelectSources"
            << "" << PortalScreenSession::Outcome::TimedOut << QStringList(remote.mid(0, 3));
        QTest::newRow("sources refused with an error")
            << true << ""
            << ""
            << ""
            << "SelectSources" << PortalScreenSession::Outcome::Failed << QStringList(remote.mid(0, 3));
    }
    void outcomes()
    {
        requireBus();
        QFETCH(bool, remoteDesktop);
        QFETCH(QString, answeredWith1);
        QFETCH(QString, answeredWith2);
        QFETCH(QString, silent);
        QFETCH(QString, error);
        QFETCH(PortalScreenSession::Outcome, outcome);
        QFETCH(QStringList, methods);

        FakePortal portal;
        portal.remoteDesktop = remoteDesktop;
        if (!answeredWith1.isEmpty()) {
            portal.responses.insert(answeredWith1, 1);
        }
        if (!answeredWith2.isEmpty()) {
            portal.responses.insert(answeredWith2, 2);
        }
        if (!silent.isEmpty()) {
            portal.silentMethods.append(silent);
        }
        if (!error.isEmpty()) {
            portal.failingMethods.append(error);
        }
        // Token placed in Start's results: after a Started outcome the session is expected to
        // store it through writeRestoreToken.
        portal.startResults.insert(QStringLiteral("restore_token"), QStringLiteral("token-2"));
        const QString service = portal.start();
        QVERIFY2(!service.isEmpty(), "the fake portal could not take its bus name");

        QString storedToken = QStringLiteral("token-1");
        PortalScreenSession::Options options;
        options.service = service;
        // Short limits keep the silent cases quick: a TimedOut start must still have waited at
        // least 400 ms, and every row must end within 3000 ms.
        options.startTimeoutMs = 600;
        options.callTimeoutMs = 400;
        options.readRestoreToken = [&] { return storedToken; };
        options.writeRestoreToken = [&](const QString& token) { storedToken = token; };
        {
            PortalScreenSession session(options);
            qint64 elapsedMs = 0;
            QCOMPARE(startOnThread(session, &elapsedMs), outcome);
            // Every wait ends within its limit, whatever the portal does.
            QVERIFY2(elapsedMs < 3000, qPrintable(QString::number(elapsedMs)));
            if (outcome == PortalScreenSession::Outcome::TimedOut) {
                QVERIFY(elapsedMs >= 400);
            }
            QCOMPARE(methodNames(portal.calls()), methods);

            const QList<FakePortal::Call> calls = portal.calls();
            // SelectSources is reached in every row, so its options, including the token read
            // before the start, are checked each time.
            const FakePortal::Call* sources = findCall(calls, QStringLiteral("ScreenCast.SelectSources"));
            QVERIFY(sources);
            QCOMPARE(sources->options.value("types").toUInt(), 1u);
            QCOMPARE(sources->options.value("persist_mode").toUInt(), 2u);
            QCOMPARE(sources->options.value("cursor_mode").toUInt(), 2u);
            QCOMPARE(sources->options.value("restore_token").toString(), QStringLiteral("token-1"));
            // SelectDevices appears only in the remote-desktop rows.
            if (const FakePortal::Call* devices =
                    findCall(calls, QStringLiteral("RemoteDesktop.SelectDevices"))) {
                QCOMPARE(devices->options.value("types").toUInt(), 3u);
            }

            // On success, the node 42 and the 1920x1080 size come from the stream the fake portal
            // describes, and the stored token moves to token-2. Any other outcome leaves token-1
            // untouched.
            if (outcome == PortalScreenSession::Outcome::Started) {
                QCOMPARE(session.remoteControlAvailable(), remoteDesktop);
                QCOMPARE(session.streamNode(), 42u);
                QCOMPARE(session.streamSize(), QSize(1920, 1080));
                QCOMPARE(storedToken, QStringLiteral("token-2"));
            } else {
                QCOMPARE(storedToken, QStringLiteral("token-1"));
            }
        }
        // The session is destroyed at the end of the inner block, before the portal stops.
        portal.stop();
    }

    void noPortal()
    {
        requireBus();
        PortalScreenSession::Options options;
        // A name nobody owns, made unique per process by the pid: start() must find no portal and
        // return NoPortal within 2 s.
        options.service =
            QStringLiteral("org.plivora.test.nobody_%1").arg(QCoreApplication::applicationPid());
        PortalScreenSession session(options);
        qint64 elapsedMs = 0;
        QCOMPARE(startOnThread(session, &elapsedMs), PortalScreenSession::Outcome::NoPortal);
        QVERIFY(elapsedMs < 2000);
    }

    // Ending the meeting while the dialog is open ends the wait at once, not at its limit.
    void stopEndsTheWait()
    {
        requireBus();
        FakePortal portal;
        portal.silentMethods.append(QStringLiteral("Start"));
        const QString service = portal.start();
        QVERIFY(!service.isEmpty());
        PortalScreenSession::Options options;
        options.service = service;
        {
            PortalScreenSession session(options);
            QElapsedTimer timer;
            timer.start();
            std::future<PortalScreenSession::Outcome> outcome =
                std::async(std::launch::async, [&] { return session.start(); });
            // waitForCalls counts every recorded call, property reads included, so six calls are
            // expected to reach Start. The QTRY then confirms by name that the fourth request is
            // RemoteDesktop.Start.
            QVERIFY(portal.waitForCalls(6, 5000)); // up to the Start call
            QTRY_COMPARE(methodNames(portal.calls()).value(3), QStringLiteral("RemoteDesktop.Start"));
            // stop() from this thread, while start() waits on the silent Start, must make start()
            // return Stopped within 3 s.
            session.stop();
            QCOMPARE(outcome.wait_for(std::chrono::seconds(3)), std::future_status::ready);
            QCOMPARE(outcome.get(), PortalScreenSession::Outcome::Stopped);
            QVERIFY(timer.elapsed() < 10000);
        }
        portal.stop();
    }

    // Without remote control wanted, a portal that has remote desktop is asked for a screen
    // cast only: the grant can then persist, and no input goes to the portal.
    void screenCastOnlyWhenRemoteControlNotWanted()
    {
        requireBus();
        FakePortal portal;
        const QString service = portal.start();
        QVERIFY(!service.isEmpty());
        PortalScreenSession::Options options;
        options.service = service;
        // The fake portal still offers remote desktop here. Only the screen-cast requests may be
        // made, SelectSources still gets persist_mode and the read token, and no input backend can
        // be created.
        options.remoteControl = false;
        options.readRestoreToken = [] { return QStringLiteral("token-1"); };
        auto session = std::make_shared<PortalScreenSession>(options);
        QCOMPARE(startOnThread(*session), PortalScreenSession::Outcome::Started);
        const QList<FakePortal::Call> calls = portal.calls();
        QCOMPARE(methodNames(calls),
                 (QStringList{"ScreenCast.CreateSession", "ScreenCast.SelectSources", "ScreenCast.Start"}));
        const FakePortal::Call* sources = findCall(calls, QStringLiteral("ScreenCast.SelectSources"));
        QVERIFY(sources);
        QCOMPARE(sources->options.value("persist_mode").toUInt(), 2u);
        QCOMPARE(sources->options.value("restore_token").toString(), QStringLiteral("token-1"));
        QVERIFY(!session->remoteControlAvailable());
        QVERIFY(!createPortalInputBackend(session));
        session.reset();
        portal.stop();
    }

    // The user stops sharing from the desktop's own indicator: the session says so once, on
    // this (the main) thread; a session already gone says nothing.
    void desktopEndsTheSession()
    {
        requireBus();
        FakePortal portal;
        const QString service = portal.start();
        QVERIFY(!service.isEmpty());
        int closedCalls = 0;
        bool onMainThread = false;
        PortalScreenSession::Options options;
        options.service = service;
        // Counts the calls and records whether the latest one ran on the application's main
        // thread.
        options.closedByDesktop = [&] {
            ++closedCalls;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
        auto session = std::make_shared<PortalScreenSession>(options);
        QCOMPARE(startOnThread(*session), PortalScreenSession::Outcome::Started);
        // The first close reaches the callback once; a second close of the same session must add
        // nothing.
        portal.closeLatestSession();
        QTRY_COMPARE(closedCalls, 1);
        QVERIFY(onMainThread);
        portal.closeLatestSession();
        QTest::qWait(200);
        QCOMPARE(closedCalls, 1);

        // A second session is started and destroyed before the close. The latest session is now
        // that one, so closing it must not reach the callback.
        auto next = std::make_shared<PortalScreenSession>(options);
        QCOMPARE(startOnThread(*next), PortalScreenSession::Outcome::Started);
        next.reset();
        portal.closeLatestSession();
        QTest::qWait(200);
        QCOMPARE(closedCalls, 1);
        session.reset();
        portal.stop();
    }

    // What the room's input becomes on the portal: stream coordinates, Linux buttons, keysyms.
    void inputReachesThePortal()
    {
        requireBus();
        FakePortal portal;
        const QString service = portal.start();
        QVERIFY(!service.isEmpty());
        PortalScreenSession::Options options;
        options.service = service;
        auto session = std::make_shared<PortalScreenSession>(options);
        QCOMPARE(startOnThread(*session), PortalScreenSession::Outcome::Started);
        std::unique_ptr<InputBackend> input = createPortalInputBackend(session);
        QVERIFY(input);
        // Calls before this point belong to the start, so only later calls are read.
        const int before = portal.calls().size();

        // The expected list shows each button event sent as a motion to its position, then the
        // button change. 100.5,200 passes as it is, while 5000,-3 reaches the portal held inside
        // the 1920x1080 stream as 1919,0.
        input->postPointerEvent({PointerEventType::LeftDown, PointerButton::Left, QPointF(100.5, 200), 1});
        input->postPointerEvent({PointerEventType::RightUp, PointerButton::Right, QPointF(5000, -3), 1});
        input->postScrollEvent({3});
        KeyEvent key;
        key.kind = KeyKind::Character;
        // é with Shift held becomes three keysym calls: Shift down, the character down, then Shift
        // up.
        key.character = u'é';
        key.modifiers = ShiftModifier;
        input->postKeyEvent(key);
        KeyEvent layoutKey;
        layoutKey.kind = KeyKind::LayoutKey;
        layoutKey.keyCode = 38; // X code of the key the kernel calls 30
        layoutKey.direction = KeyDirection::Up;
        input->postKeyEvent(layoutKey);

        // Nine calls are expected: two per button event, one for the scroll, three for the shifted
        // key and one for the layout key.
        QVERIFY(portal.waitForCalls(before + 9, 5000));
        QStringList seen;
        const QList<FakePortal::Call> calls = portal.calls().mid(before);
        for (const FakePortal::Call& call : calls) {
            // Each call is reduced to its method name after the last dot, followed by its
            // arguments from the third on, as text.
            QStringList values{call.method.section('.', -1)};
            for (const QVariant& argument : call.arguments.mid(2)) {
                values.append(argument.toString());
            }
            seen.append(values.join(' '));
        }
        const QStringList expected{
            "NotifyPointerMotionAbsolute 42 100.5 200",
            "NotifyPointerButton 272 1",
            "NotifyPointerMotionAbsolute 42 1919 0", // held inside the stream
            "NotifyPointerButton 273 0",
            "NotifyPointerAxisDiscrete 0 -3", // lines up are negative steps
            "NotifyKeyboardKeysym 65505 1",   // Shift_L around the key
            "NotifyKeyboardKeysym 233 1",
            "NotifyKeyboardKeysym 65505 0",
            "NotifyKeyboardKeycode 30 0",
        };
        QCOMPARE(seen.mid(0, expected.size()), expected);
        // The backend reports the position it was asked for, not the one held inside the stream.
        QCOMPARE(input->pointerPosition(), QPointF(5000, -3));
        session.reset();
        portal.stop();
    }
};

QTEST_GUILESS_MAIN(TestPortalScreenSession)
#include "tst_portalscreensession.moc"
