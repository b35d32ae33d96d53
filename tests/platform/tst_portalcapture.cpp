// Capture and remote input through the real desktop portal of a Wayland session: a full-screen
// window of a known colour is captured, and a click and a key sent through the portal reach it.
#include "platform/linux/PipeWireScreenCapture.h"
#include "platform/linux/PortalInputBackend.h"
#include "platform/linux/PortalScreenSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest>

#include <future>

namespace {

const QColor kColour(32, 192, 64);

class ColourWindow : public QRasterWindow
{
public:
    QColor colour = kColour;
    QList<QPoint> presses;
    QString typed;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), colour); }
    void mousePressEvent(QMouseEvent* event) override { presses.append(event->pos()); }
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// The share of the pixels in the picture that are the colour (within a small tolerance).
double colourShare(const ScreenPixels& pixels, const QColor& colour)
{
    qint64 matching = 0;
    qint64 seen = 0;
    for (int y = 0; y < pixels.height; y += 7) {
        const unsigned char* row = pixels.data + qint64(y) * pixels.bytesPerLine;
        for (int x = 0; x < pixels.width; x += 7) {
            const unsigned char* pixel = row + x * 4;
            ++seen;
            if (qAbs(pixel[0] - colour.blue()) < 8 && qAbs(pixel[1] - colour.green()) < 8 &&
                qAbs(pixel[2] - colour.red()) < 8) {
                ++matching;
            }
        }
    }
    return seen ? double(matching) / double(seen) : 0;
}

} // namespace

class TestPortalCapture : public QObject
{
    Q_OBJECT
private:
    std::shared_ptr<PortalScreenSession> session;
    std::unique_ptr<ColourWindow> window;
    std::unique_ptr<ScreenCapture> capture; // the stream stays open for the input as in a meeting
    QProcess accepterProcess;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland") ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("Needs a Wayland session with its session bus (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS)");
        }
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                "org.freedesktop.portal.Desktop")) {
            QSKIP("No desktop portal on the session bus");
        }
        // The desktop asks the user on every remote-desktop session; the session's harness
        // answers for the user with this command, allowing remote interaction.
        const QString accepter = qEnvironmentVariable("PLIVORA_TEST_ACCEPT_SHARE_DIALOG");
        if (accepter.isEmpty()) {
            QSKIP(
                "PLIVORA_TEST_ACCEPT_SHARE_DIALOG names no command that accepts the desktop's share dialog");
        }
        // The answering command watches for a new dialog: it starts first and says "ready".
        QStringList accepterCommand = QProcess::splitCommand(accepter);
        accepterProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its failures in the log
        accepterProcess.start(accepterCommand.takeFirst(), accepterCommand);
        QVERIFY2(accepterProcess.waitForReadyRead(10000), "the dialog's answering command did not start");
        PortalScreenSession::Options options;
        session = std::make_shared<PortalScreenSession>(options);
        std::future<PortalScreenSession::Outcome> outcome =
            std::async(std::launch::async, [this] { return session->start(); });
        while (outcome.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            QCoreApplication::processEvents();
        }
        const PortalScreenSession::Outcome started = outcome.get();
        // The dialog is answered: the answering command must not go on moving the pointer,
        // which would change the screen the capture watches.
        accepterProcess.kill();
        accepterProcess.waitForFinished(5000);
        QVERIFY2(started == PortalScreenSession::Outcome::Started, PortalScreenSession::outcomeName(started));

        // Shown once the session's keyboard exists: a headless desktop has no other, and the
        // toolkit binds the keyboard it finds when the window appears.
        window = std::make_unique<ColourWindow>();
        window->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void captureShowsTheWindow()
    {
        capture = createPortalScreenCapture(session);
        QVERIFY(capture);
        const QRect screen = window->screen()->geometry();
        ScreenPixels pixels;
        QTRY_VERIFY_WITH_TIMEOUT(!(pixels = capture->capture(screen)).isNull(), 10000);
        QCOMPARE(pixels.width, screen.width());
        QCOMPARE(pixels.height, screen.height());
        QTRY_VERIFY_WITH_TIMEOUT(colourShare(pixels = capture->capture(screen), kColour) > 0.9, 10000);

        // A static screen sends nothing new; a change does. The desktop may still be settling
        // (the dialog's closing, the window's first frames): once it is, no change is reported.
        const auto stillAfterAWhile = [&] {
            capture->capture(screen);
            QTest::qWait(300);
            return capture->changesSinceLastCapture(screen) == std::optional<QRegion>(QRegion());
        };
        QTRY_VERIFY_WITH_TIMEOUT(stillAfterAWhile(), 10000);
        window->colour = QColor(200, 40, 40);
        window->update();
        QTRY_VERIFY_WITH_TIMEOUT(colourShare(capture->capture(screen), window->colour) > 0.9, 10000);
        window->colour = kColour;
        window->update();
        QTRY_VERIFY_WITH_TIMEOUT(capture->changesSinceLastCapture(screen).value_or(QRegion()) ==
                                     QRegion(QRect(QPoint(0, 0), screen.size())),
                                 10000);
    }

    void clickAndKeyReachTheWindow()
    {
        // The answering command allowed remote interaction in the dialog: the portal must
        // have granted the keyboard and the pointer.
        QVERIFY2(session->remoteControlAvailable(), "the portal granted no keyboard and pointer");
        std::unique_ptr<InputBackend> input = createPortalInputBackend(session);
        QVERIFY(input);
        const QPoint target(613, 407);
        // The desktop gives the window the pointer once it moved over it.
        input->postPointerEvent({PointerEventType::Moved, PointerButton::Left, target, 1});
        QTest::qWait(500);
        input->postPointerEvent({PointerEventType::LeftDown, PointerButton::Left, target, 1});
        input->postPointerEvent({PointerEventType::LeftUp, PointerButton::Left, target, 1});
        QTRY_VERIFY_WITH_TIMEOUT(!window->presses.isEmpty(), 5000);
        const QPoint landed = window->mapToGlobal(window->presses.first());
        QVERIFY2((landed - target).manhattanLength() <= 2,
                 qPrintable(QString("%1,%2").arg(landed.x()).arg(landed.y())));

        // A headless desktop has no keyboard until the session's first key creates one, and the
        // window binds to it only then: a key that types nothing comes first.
        KeyEvent arrow;
        arrow.kind = KeyKind::Special;
        arrow.special = SpecialKey::LeftArrow;
        input->postKeyEvent(arrow);
        arrow.direction = KeyDirection::Up;
        input->postKeyEvent(arrow);
        QTest::qWait(500); // the focus follows the click, the keyboard is bound
        for (char16_t character : {u'q', u'z', u'7'}) {
            KeyEvent key;
            key.character = character;
            input->postKeyEvent(key);
            key.direction = KeyDirection::Up;
            input->postKeyEvent(key);
        }
        QTRY_COMPARE_WITH_TIMEOUT(window->typed, QStringLiteral("qz7"), 5000);
    }

    void cleanupTestCase()
    {
        capture.reset();
        session.reset();
        window.reset();
    }
};

int main(int argc, char** argv)
{
    // The test runs on the session's own Wayland display, never on X.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland");
    }
    QGuiApplication application(argc, argv);
    TestPortalCapture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_portalcapture.moc"
