// Sharing through a portal, one session per stream, against a fake portal on the session bus:
// what the session asks for, where the room's input goes while sessions come and go, how a
// stop during the dialog, a grant and the desktop's own end of the session are reported.
#include "../platform/FakePortal.h"
#include "streaming/PortalSharing.h"

#include <QDBusObjectPath>
#include <QtTest>

#include <future>

Q_DECLARE_METATYPE(PortalScreenSession::Outcome)

namespace {

class NoPixels final : public ScreenCapture
{
public:
    ScreenPixels capture(const QRect&) override { return {}; }
};

std::unique_ptr<ScreenCapture> openWithoutPipeWire(std::shared_ptr<PortalScreenSession>)
{
    return std::make_unique<NoPixels>();
}

// Opens a run's capture on a thread of its own, as the grabber does, while this thread serves
// the events.
std::unique_ptr<ScreenCapture> openOnThread(ImageGrabberQt::CaptureFactory& factory)
{
    std::future<std::unique_ptr<ScreenCapture>> opened =
        std::async(std::launch::async, [&] { return factory.open([] { return false; }); });
    while (opened.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return opened.get();
}

QStringList sessionCalls(const QList<FakePortal::Call>& calls)
{
    QStringList names;
    for (const FakePortal::Call& call : calls) {
        if (call.method != QLatin1String("Properties.Get") &&
            !call.method.startsWith("RemoteDesktop.Notify") && call.method != QLatin1String("Session.Close"))
            names.append(call.method);
    }
    return names;
}

// The session handles of the pointer moves the portal received, in order.
QStringList motionSessions(const QList<FakePortal::Call>& calls)
{
    QStringList sessions;
    for (const FakePortal::Call& call : calls) {
        if (call.method == QLatin1String("RemoteDesktop.NotifyPointerMotionAbsolute"))
            sessions.append(call.arguments.value(0).value<QDBusObjectPath>().path());
    }
    return sessions;
}

void move(InputBackend& input, int x)
{
    input.postPointerEvent({PointerEventType::Moved, PointerButton::Left, QPointF(x, 10), 1});
}

} // namespace

class TestPortalSharing : public QObject
{
    Q_OBJECT
private:
    FakePortal portal;
    QString service;

    PortalScreenSession::Options options() const
    {
        PortalScreenSession::Options made;
        made.service = service;
        made.startTimeoutMs = 5000;
        made.callTimeoutMs = 2000;
        return made;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<PortalScreenSession::Outcome>();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No session bus (DBUS_SESSION_BUS_ADDRESS unset): run inside the private desktop session");
        service = portal.start();
        QVERIFY(!service.isEmpty());
    }

    void init()
    {
        portal.silentMethods.clear();
        portal.startResults.clear();
    }

    // Remote control is asked for only when the user allows it; otherwise a screen cast whose
    // grant the desktop can keep. The stored grant goes with either, a new one comes back.
    void asksWhatTheUserAllows_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("methods");
        QTest::newRow("remote control allowed")
            << true
            << QStringList{"RemoteDesktop.CreateSession", "RemoteDesktop.SelectDevices",
                           "ScreenCast.SelectSources", "RemoteDesktop.Start"};
        QTest::newRow("remote control not allowed")
            << false
            << QStringList{"ScreenCast.CreateSession", "ScreenCast.SelectSources", "ScreenCast.Start"};
    }
    void asksWhatTheUserAllows()
    {
        QFETCH(bool, allowed);
        QFETCH(QStringList, methods);
        portal.startResults.insert(QStringLiteral("restore_token"), QStringLiteral("token-2"));
        PortalSharing sharing(options(), openWithoutPipeWire);
        QList<std::pair<PortalScreenSession::Outcome, bool>> outcomes;
        QStringList tokens;
        sharing.setOutcomeHandler([&](PortalScreenSession::Outcome outcome, bool remoteControl) {
            outcomes.append({outcome, remoteControl});
        });
        sharing.setTokenHandler([&](const QString& token) { tokens.append(token); });
        sharing.prepare(allowed, QStringLiteral("token-1"));
        ImageGrabberQt::CaptureFactory factory = sharing.captureFactory();
        const int before = portal.calls().size();
        std::unique_ptr<ScreenCapture> capture = openOnThread(factory);
        QVERIFY(capture);
        const QList<FakePortal::Call> calls = portal.calls().mid(before);
        QCOMPARE(sessionCalls(calls), methods);
        for (const FakePortal::Call& call : calls) {
            if (call.method == QLatin1String("ScreenCast.SelectSources"))
                QCOMPARE(call.options.value("restore_token").toString(), QStringLiteral("token-1"));
        }
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes.first().first, PortalScreenSession::Outcome::Started);
        QCOMPARE(outcomes.first().second, allowed);
        QCOMPARE(tokens, QStringList{"token-2"});
        QVERIFY(sharing.currentSession());
        capture.reset();
        QVERIFY(!sharing.currentSession());
    }

    // The input backend is made once; it reaches the session of the current stream only, and
    // drops what comes between streams.
    void inputFollowsTheCurrentSession()
    {
        PortalSharing sharing(options(), openWithoutPipeWire);
        sharing.prepare(true, QString());
        std::unique_ptr<InputBackend> input = sharing.createInputBackend();
        ImageGrabberQt::CaptureFactory factory = sharing.captureFactory();

        const int before = portal.calls().size();
        move(*input, 1); // no session yet: dropped
        std::unique_ptr<ScreenCapture> first = openOnThread(factory);
        QVERIFY(first);
        move(*input, 2);
        QTRY_COMPARE(motionSessions(portal.calls().mid(before)).size(), 1);
        first.reset(); // the stream ends
        move(*input, 3);
        std::unique_ptr<ScreenCapture> second = openOnThread(factory);
        QVERIFY(second);
        move(*input, 4);
        QTRY_COMPARE(motionSessions(portal.calls().mid(before)).size(), 2);
        QTest::qWait(100);
        const QStringList sessions = motionSessions(portal.calls().mid(before));
        QCOMPARE(sessions.size(), 2);
        QVERIFY2(sessions.at(0) != sessions.at(1), qPrintable(sessions.join(' ')));
    }

    // Ending the meeting while the dialog is open ends the opening at once, reported as stopped.
    void interruptEndsTheDialog()
    {
        portal.silentMethods.append(QStringLiteral("Start"));
        PortalSharing sharing(options(), openWithoutPipeWire);
        QList<PortalScreenSession::Outcome> outcomes;
        sharing.setOutcomeHandler(
            [&](PortalScreenSession::Outcome outcome, bool) { outcomes.append(outcome); });
        sharing.prepare(false, QString());
        ImageGrabberQt::CaptureFactory factory = sharing.captureFactory();
        const int before = portal.calls().size();
        std::future<std::unique_ptr<ScreenCapture>> opened =
            std::async(std::launch::async, [&] { return factory.open([] { return false; }); });
        QTRY_VERIFY(sessionCalls(portal.calls().mid(before)).contains("ScreenCast.Start"));
        QElapsedTimer timer;
        timer.start();
        factory.interrupt();
        QCOMPARE(opened.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        QVERIFY(!opened.get());
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(outcomes, QList<PortalScreenSession::Outcome>{PortalScreenSession::Outcome::Stopped});
        QVERIFY(!sharing.currentSession());
    }

    // The desktop's end of the current session is reported once; that of a session whose
    // stream already ended is not.
    void desktopEndIsReported()
    {
        PortalSharing sharing(options(), openWithoutPipeWire);
        int closed = 0;
        sharing.setClosedHandler([&] { ++closed; });
        sharing.prepare(false, QString());
        ImageGrabberQt::CaptureFactory factory = sharing.captureFactory();
        std::unique_ptr<ScreenCapture> capture = openOnThread(factory);
        QVERIFY(capture);
        portal.closeLatestSession();
        QTRY_COMPARE(closed, 1);
        capture = openOnThread(factory); // the next stream; the first session is closed
        QVERIFY(capture);
        capture.reset();
        portal.closeLatestSession();
        QTest::qWait(200);
        QCOMPARE(closed, 1);
    }

    void cleanupTestCase() { portal.stop(); }
};

QTEST_GUILESS_MAIN(TestPortalSharing)
#include "tst_portalsharing.moc"
