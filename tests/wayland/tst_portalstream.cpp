// The stream of a Wayland desktop, end to end: the facade shares the screen through the
// desktop's real portal (its dialog answered by the session's own tool) and a room emulator in
// this process decodes the frames of a full-screen window of a known colour, then of another.
// The grant the desktop gives lets the next share start without a dialog; a refused dialog
// gives no stream. Prints the time from the stream's start to the room's first picture.
#include "emulator/StreamReceiver.h"
#include "streaming/PortalSharing.h"
#include "streaming/Quorvi.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QtTest>

namespace {

class ColourWindow : public QRasterWindow
{
public:
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(0, 0), size()), colour); }
};

// The share of the decoded picture that shows the colour, within what 4:2:0 H.264 keeps of it.
double colourShare(const QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    qint64 matching = 0;
    qint64 seen = 0;
    for (int y = 0; y < rgb.height(); y += 9) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 9) {
            ++seen;
            if (qAbs(qRed(row[x]) - colour.red()) < 16 && qAbs(qGreen(row[x]) - colour.green()) < 16 &&
                qAbs(qBlue(row[x]) - colour.blue()) < 16)
                ++matching;
        }
    }
    return seen ? double(matching) / double(seen) : 0;
}

// One share as the client makes it: a facade on the portal, its outcomes and the grant kept.
struct Share
{
    StreamReceiver room;
    Quorvi quorvi;
    QList<PortalScreenSession::Outcome> outcomes;
    QString storedToken;
    QElapsedTimer sinceStart;
    qint64 firstPictureMs = -1;

    static std::unique_ptr<PortalSharing> portal(int startTimeoutMs)
    {
        PortalScreenSession::Options options;
        options.startTimeoutMs = startTimeoutMs;
        return std::make_unique<PortalSharing>(options);
    }

    Share(const QString& token, int startTimeoutMs)
        : quorvi(nullptr, portal(startTimeoutMs)), storedToken(token)
    {
        room.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&room, &StreamReceiver::pictureDecoded, &room, [this] {
            if (firstPictureMs < 0)
                firstPictureMs = sinceStart.elapsed();
        });
        quorvi.setSharingHandler(
            [this](PortalScreenSession::Outcome outcome, bool) { outcomes.append(outcome); });
        quorvi.setRestoreTokenStore([this] { return storedToken; },
                                    [this](const QString& token) { storedToken = token; });
    }

    // As the room's stream parameters do, the user not allowing remote control.
    void start()
    {
        quorvi.remoteInteractionActived(false);
        quorvi.setStreamedScreen(0);
        sinceStart.start();
        quorvi.start();
        quorvi.streamTo(QStringLiteral("127.0.0.1"), room.port(), 42, true);
    }
};

} // namespace

class TestPortalStream : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ColourWindow> window;
    QString grant; // the first share's, for the second
    QProcess consent;

    // The dialog's answering command watches for a new dialog: it starts first and says "ready".
    bool startConsent(const QString& answer)
    {
        consent.start(QStringLiteral(DESKTOP_CONSENT_TOOL), {answer});
        return consent.waitForReadyRead(10000) && consent.readAll().contains("ready");
    }
    void endConsent()
    {
        // Once the dialog is answered it must not go on moving the pointer over the window.
        consent.kill();
        consent.waitForFinished(5000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland") ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("Needs a Wayland session with its session bus (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS)");
        if (!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.portal.Desktop"))
            QSKIP("No desktop portal on the session bus");
        window = std::make_unique<ColourWindow>();
        window->colour = QColor(32, 192, 64);
        window->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The first share shows the desktop's dialog; once accepted, the room sees the window and
    // its change, and the desktop's grant is kept.
    void firstShareAfterTheDialog()
    {
        QVERIFY2(startConsent(QStringLiteral("accept")), "the dialog's answering command did not start");
        Share share(QString(), 60000);
        share.start();
        QTRY_VERIFY_WITH_TIMEOUT(!share.outcomes.isEmpty(), 60000);
        endConsent();
        QCOMPARE(share.outcomes, QList<PortalScreenSession::Outcome>{PortalScreenSession::Outcome::Started});
        QVERIFY(share.quorvi.isStreaming());
        QTRY_VERIFY_WITH_TIMEOUT(share.firstPictureMs >= 0, 20000);
        qInfo("stream start to the room's first picture, with the dialog: %lld ms", share.firstPictureMs);
        QTRY_VERIFY_WITH_TIMEOUT(colourShare(share.room.lastPicture(), window->colour) > 0.9, 20000);
        QCOMPARE(share.room.lastPicture().size(), QSize(1920, 1080));

        window->colour = QColor(200, 40, 160);
        window->update();
        QTRY_VERIFY_WITH_TIMEOUT(colourShare(share.room.lastPicture(), window->colour) > 0.9, 20000);
        QVERIFY(!share.storedToken.isEmpty());
        grant = share.storedToken;
        share.quorvi.stop();
        QVERIFY(!share.quorvi.isStreaming());
    }

    // With the grant, the next share starts with no dialog: nothing answers one, and a dialog
    // would end the start at its limit.
    void nextShareWithTheGrant()
    {
        if (grant.isEmpty())
            QSKIP("The first share gave no grant");
        Share share(grant, 15000);
        share.start();
        QTRY_VERIFY_WITH_TIMEOUT(!share.outcomes.isEmpty(), 20000);
        QCOMPARE(share.outcomes, QList<PortalScreenSession::Outcome>{PortalScreenSession::Outcome::Started});
        QTRY_VERIFY_WITH_TIMEOUT(share.firstPictureMs >= 0, 20000);
        qInfo("stream start to the room's first picture, with the grant: %lld ms", share.firstPictureMs);
        QTRY_VERIFY_WITH_TIMEOUT(colourShare(share.room.lastPicture(), window->colour) > 0.9, 20000);
        share.quorvi.stop();
    }

    // A refused dialog ends the stream before any picture and says why.
    void refusedDialogGivesNoStream()
    {
        QVERIFY2(startConsent(QStringLiteral("refuse")), "the dialog's answering command did not start");
        Share share(QString(), 60000);
        share.start();
        QTRY_VERIFY_WITH_TIMEOUT(!share.outcomes.isEmpty(), 60000);
        endConsent();
        QCOMPARE(share.outcomes, QList<PortalScreenSession::Outcome>{PortalScreenSession::Outcome::Refused});
        QVERIFY(!share.quorvi.isStreaming());
        QCOMPARE(share.room.statistics().framesDecoded, 0);
        QVERIFY(share.storedToken.isEmpty());
    }

    void cleanupTestCase() { window.reset(); }
};

int main(int argc, char** argv)
{
    // The test runs on the session's own Wayland display, never on X.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication application(argc, argv);
    TestPortalStream test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_portalstream.moc"
