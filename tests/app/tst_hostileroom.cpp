// The real client process against a room that misbehaves on one exchange at a time: the
// discovery reply, the code test, the control channel, the update check, the update download and
// a file transfer. Each case must end in a clean refusal or a clean end of the meeting, the client
// still running; after each one the room behaves again and a new join must bring the toolbar up.
// One client runs through all the cases, so harm that piles up shows too (a case that fails and
// leaves the client stopped or with windows open hands the rest to a new client). Prints the cases
// run, the client's peak resident memory and the longest time it took to give up.
//
// A file transfer is started as a user does, with no dialog in the way: the toolbar's "send a
// screenshot" button (under its upload button) grabs the screen and sends the picture. A transfer
// ends either with the whole file at the room and no message, or with the "File not sent" message
// on screen; after it a new send of the same kind must reach the room whole.
//
// Attacks on the meeting's control channel (floods of the room's messages, bodies of many
// megabytes, a room that stops reading) are measured against a quiet stretch of the same meeting
// just before: the client's peak resident memory, its threads, its open descriptors, the windows
// it shows and how fast the toolbar answers a click on its upload button.
#include "HostileRoom.h"
#include "ProcessFixtures.h"
#include "meeting/FileTransfer.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "network/CodeValidation.h"
#include "network/TcpSocket.h"
#include "support/ProcessFootprint.h"
#include "support/TemporaryHome.h"
#include "update/UpdateLimits.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace HostileRooms;
using namespace ProcessFixtures;
using namespace ProcessFootprints;

namespace {

// What the client must do with the fault.
enum class Outcome
{
    GivesUp,   // it closes the faulty connection (the control channel: ends the meeting) in time
    Closed,    // the room closes; the client lets go (the control channel: ends the meeting) in time
    CarriesOn, // it keeps the exchange for the given time; then the room closes and it lets go
    Listed,    // the room is shown in time
    NotListed, // the room is not shown within the given time
    Sent,      // a file transfer: the whole file reaches the room and the client ends the transfer
               // in time, telling the user nothing
    Ends,      // a file transfer: the client ends it in time, whatever the room made of it (a room that
               // acknowledges before it has the file cannot be told from one that has it)
};

const QRegularExpression kRoomShown(QStringLiteral("display ServerFound room"));
const QRegularExpression kEntryDisplay(QStringLiteral("plivora.entrywindow: display "));
const QRegularExpression
    kToolbarShown(QStringLiteral("toolbar shown at (-?\\d+),(-?\\d+) size (\\d+)x(\\d+)"));
// The title of the message that tells the user a file did not reach the room (either language).
const QString kFileNotSent = QStringLiteral("File not sent|Fichier non envoy|sendFile.error.failed");
const QRegularExpression kMeetingEnded(QStringLiteral("meeting ended"));
// The toolbar's answer to a click on its upload button.
const QRegularExpression kUploadFan(QStringLiteral("upload fan (open|closed)"));

// Margin over the client's own limits for a loaded machine.
constexpr int kSlackMs = 1500;
// After the room's own close, the client ends the meeting within this.
constexpr int kLetGoMs = 3000;

const int kCodeTestCap = Kov::Network::CodeValidationLimits().maxReplyBytes;
const int kControlCap = Kov::Network::TcpSocket::kMaxBodyBytes;
const int kUpdateCap = UpdateLimits().maxFrameBytes;
const int kFileCap = FileTransfer::Limits().socket.maxReplyBytes;

// Centres of "ButtonUpload" and "ButtonUploadCapture" of the toolbar's description (272 wide).
const QPoint kUploadButton(214, 184);
const QPoint kUploadCaptureButton(128, 262);

// What an attack on the control channel may cost over a quiet stretch of the same meeting: the
// room's messages are small or capped, nothing the room sends unasked opens a window, and the
// toolbar is never flooded with them. "A few" threads and descriptors: those of one stream
// connection being opened (two sockets, each with a thread, the thread's wake-up descriptor and
// the socket's own wake-up counter), and one more.
constexpr qint64 kAttackExtraMemoryKb = 100 * 1024;
constexpr int kAttackExtraThreads = 3;
constexpr int kAttackExtraDescriptors = 7;
constexpr int kClickAnswerLimitMs = 200;
// Past these the attack is stopped: the figure says nothing more, and the machine is shared.
constexpr qint64 kAttackStopMemoryKb = 4 * kAttackExtraMemoryKb;
constexpr int kAttackStopThreads = 200;
constexpr int kAttackStopDescriptors = 400;
// The length of a flood, and how long a single message's effects are watched.
constexpr int kFloodMs = 10000;
constexpr int kWatchMs = 5000;
// A click a while into the attack, then one every kClickEveryMs.
constexpr int kFirstClickMs = 500;
constexpr int kClickEveryMs = 2000;
// The longest wait for a click's answer, so that a slow one is still measured.
constexpr int kClickWaitMs = 2000;

bool isFileExchange(Exchange exchange)
{
    return exchange == Exchange::FileTransfer || exchange == Exchange::FileTransferData ||
           exchange == Exchange::FileTransferEnd;
}

QByteArray deepJson()
{
    return QByteArray(10000, '[') + QByteArray(10000, ']');
}

// A frame length with a few bytes after it, where the length is all that matters.
QByteArray lengthOnly(qint64 length)
{
    return le32(length) + "xxxx";
}

// The geometry of the entry window's described controls, scaled as shown.
QPoint entryPoint(const QString& windowId, QPoint described)
{
    const QString text = QString::fromLatin1(run("xdotool", {"getwindowgeometry", windowId}));
    const QRegularExpressionMatch position = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(text);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(text);
    const double ratio = size.hasMatch() ? size.captured(1).toInt() / 500.0 : 1.0;
    return QPoint(position.captured(1).toInt() + int(described.x() * ratio),
                  position.captured(2).toInt() + int(described.y() * ratio));
}

// xdotool while the event loop runs: the room, which lives in it, answers meanwhile.
void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    QElapsedTimer timer;
    timer.start();
    while (!process.waitForFinished(0) && timer.elapsed() < 10000)
        QTest::qWait(5);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
}

void clickAt(const QPoint& point)
{
    xdotool(
        {"mousemove", QString::number(point.x()), QString::number(point.y()), "sleep", "0.05", "click", "1"});
}

// Centres of "ButtonUpdateOk" and "ButtonUpdateNon" of the update popup.
const QPoint kUpdateOk(308, 164);
const QPoint kUpdateCancel(194, 164);

} // namespace

class TestHostileRoom : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<HostileRoom> room;
    std::unique_ptr<Client> client;
    int casesRun = 0;
    qint64 peakRssKb = 0;
    QString peakRssCase;
    qint64 longestGiveUpMs = -1;
    QString longestGiveUpCase;
    QRect toolbar; // where the last join showed it

    QPoint onToolbar(QPoint described) const
    {
        const double ratio = toolbar.width() / 272.0;
        return toolbar.topLeft() + QPoint(int(described.x() * ratio), int(described.y() * ratio));
    }
    // The "File not sent" message of the client, when it is on screen.
    QString fileNotSentBox() const
    {
        return QString::fromLatin1(
                   run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                   QString::number(client->process.processId()), "--name", kFileNotSent}))
            .split('\n', Qt::SkipEmptyParts)
            .value(0);
    }
    // Its OK, as the user presses it; true once it is gone.
    bool dismissFileNotSent()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QString box = fileNotSentBox();
            if (box.isEmpty())
                return true;
            xdotool({"windowfocus", "--sync", box});
            xdotool({"key", "Return"});
            pollFor([&] { return fileNotSentBox().isEmpty(); }, 1000);
        }
        return fileNotSentBox().isEmpty();
    }
    // The toolbar's screenshot button sends a picture of the screen: true once the room has the
    // announcement. The upload fan may be open or closed: it is opened when the first click finds no
    // button.
    bool sendScreenshot()
    {
        const int announced = room->filesAnnounced();
        for (int attempt = 0; attempt < 4; ++attempt) {
            clickAt(onToolbar(kUploadCaptureButton));
            if (pollFor([&] { return room->filesAnnounced() > announced; }, 1500))
                return true;
            clickAt(onToolbar(kUploadButton));
            pollFor([] { return false; }, 300);
        }
        return false;
    }

    // The entry window is on screen.
    bool entryWindowShown() const
    {
        return QString::fromLatin1(
                   run("xdotool", {"search", "--onlyvisible", "--pid",
                                   QString::number(client->process.processId()), "--name", "Plivora Client"}))
            .split('\n', Qt::SkipEmptyParts)
            .contains(client->windowId);
    }
    // Visible top-level windows of the client: the toolbar, and whatever it opened over it.
    int visibleWindows() const
    {
        return QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--pid",
                                                   QString::number(client->process.processId())}))
            .split('\n', Qt::SkipEmptyParts)
            .size();
    }
    // Opens the toolbar's upload fan unless its last word was that it is open; true once open.
    bool openUploadFan()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (client->log->lastMatching(kUploadFan).endsWith(QLatin1String("open")))
                return true;
            const int index = client->log->lineCount();
            clickAt(onToolbar(kUploadButton));
            pollFor([&] { return lineAfter(kUploadFan, index); }, 2000);
        }
        return client->log->lastMatching(kUploadFan).endsWith(QLatin1String("open"));
    }
    // Clicks the toolbar's upload button: the milliseconds from the click until the toolbar says its
    // fan opened or closed, or -1 when it does not within kClickWaitMs. The pointer is put in place
    // first, so the time holds the click alone (and the start of the xdotool that makes it).
    qint64 clickAnswerMs(Footprint& footprint)
    {
        const QPoint at = onToolbar(kUploadButton);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        const int index = client->log->lineCount();
        QProcess click;
        QElapsedTimer timer;
        timer.start();
        click.start("xdotool", {"click", "1"});
        qint64 answeredMs = -1;
        while (timer.elapsed() < kClickWaitMs && client->process.state() == QProcess::Running) {
            if (lineAfter(kUploadFan, index)) {
                answeredMs = timer.elapsed();
                break;
            }
            footprint.sample();
            QTest::qWait(1);
        }
        if (!click.waitForFinished(1000)) {
            click.kill();
            click.waitForFinished(1000);
        }
        return answeredMs;
    }
    // Runs the event loop (and so the room) for the given time, sampling the footprint; false when
    // the client stopped running.
    bool watch(Footprint& footprint, int durationMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < durationMs) {
            if (client->process.state() != QProcess::Running)
                return false;
            footprint.sample();
            sampleMemory();
            QTest::qWait(10);
        }
        return true;
    }
    // The room behaves: it is found (in the client's lines from foundFrom on), a join brings the
    // toolbar up, and the room's close ends the meeting. The code is typed first when the entry
    // window came back since it was last typed.
    void joinOnceMore(bool typeCodeFirst, int foundFrom)
    {
        if (typeCodeFirst)
            QVERIFY2(typeCode(), "the code typed did not reach the entry window");
        QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, foundFrom); }, 8000),
                 qPrintable("the room was not found again; client:\n" + client->log->tail()));
        QVERIFY2(join(), qPrintable("no toolbar after the case; client:\n" + client->log->tail()));
        const int joined = client->log->lineCount();
        room->closeAll();
        QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, joined); }, kLetGoMs),
                 "the meeting did not end");
    }

    void addColumns();
    void runCase();
    void addAttackColumns();
    void runAttack();
    void sampleMemory()
    {
        const qint64 kb = residentKb(client->process.processId());
        if (kb > peakRssKb) {
            peakRssKb = kb;
            peakRssCase = QString::fromUtf8(QTest::currentDataTag());
        }
    }
    void noteGiveUp(qint64 ms)
    {
        if (ms > longestGiveUpMs) {
            longestGiveUpMs = ms;
            longestGiveUpCase = QString::fromUtf8(QTest::currentDataTag());
        }
    }
    // Runs the event loop (and so the room) until the condition holds or the time is up, sampling
    // the client's memory; false when the client stopped running.
    bool pollFor(const std::function<bool()>& condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < timeoutMs) {
            if (client->process.state() != QProcess::Running)
                return false;
            sampleMemory();
            QTest::qWait(10);
        }
        sampleMemory();
        return condition();
    }
    bool lineAfter(const QRegularExpression& pattern, int index) const
    {
        int from = index;
        return !client->log->waitFor(pattern, 0, &from).isEmpty();
    }
    // Types the room's code into the entry window; true once the window shows a search for it. The
    // window that a meeting's end gives back may not be on screen yet: then the keys are lost, and
    // they are typed again.
    bool typeCode()
    {
        static const QRegularExpression searching(
            QStringLiteral("display (Searching|ServerFound|NoServerFound)"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int index = client->log->lineCount();
            // The entry window as it is on screen now (none while it is not mapped yet).
            const QString shown = QString::fromLatin1(
                run("xdotool", {"search", "--onlyvisible", "--pid",
                                QString::number(client->process.processId()), "--name", "Plivora Client"}));
            if (!shown.split('\n', Qt::SkipEmptyParts).contains(client->windowId)) {
                qInfo("entry window %s not on screen (visible: %s)", qPrintable(client->windowId),
                      qPrintable(shown.simplified()));
                pollFor([] { return false; }, 1000);
                continue;
            }
            // An update popup left open holds the keys: its Cancel (a bare label when it is closed).
            if (attempt > 0)
                clickAt(entryPoint(client->windowId, kUpdateCancel));
            xdotool({"windowfocus", "--sync", client->windowId});
            // Whatever an earlier attempt or case left in the box goes first.
            xdotool(
                {"key", "--delay", "20", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
            xdotool({"type", "--delay", "20", room->code});
            if (pollFor([&] { return lineAfter(searching, index); }, 3000))
                return true;
        }
        return false;
    }
    // Return in the entry window brings the toolbar up, and its control channel reaches the room.
    bool join()
    {
        // Return once the window shows the room now, as a user would: a room whose code test
        // was refused during the case comes and goes with its discovery replies until its next
        // code test, and a Return while it is gone does nothing.
        if (!pollFor([&] { return kRoomShown.match(client->log->lastMatching(kEntryDisplay)).hasMatch(); },
                     8000))
            return false;
        const int index = client->log->lineCount();
        const int meetings = room->meetingsOpened();
        xdotool({"windowfocus", "--sync", client->windowId});
        xdotool({"key", "Return"});
        if (!pollFor([&] { return lineAfter(kToolbarShown, index) && room->meetingsOpened() > meetings; },
                     8000))
            return false;
        int from = index;
        const QRegularExpressionMatch shown =
            kToolbarShown.match(client->log->waitFor(kToolbarShown, 0, &from));
        toolbar = QRect(shown.captured(1).toInt(), shown.captured(2).toInt(), shown.captured(3).toInt(),
                        shown.captured(4).toInt());
        return true;
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TemporaryHome>();
        room = std::make_unique<HostileRoom>();
        QVERIFY(room->start());
        client = std::make_unique<Client>();
        QVERIFY(client->start(room->address, room->port));
    }
    void cleanupTestCase()
    {
        const qint64 highWater = client ? residentKb(client->process.processId(), "VmHWM:") : 0;
        qInfo("hostile room: %d cases run; client resident memory: peak sampled %lld kB (case \"%s\"), "
              "high-water mark %lld kB; longest time to give up: %lld ms (case \"%s\")",
              casesRun, peakRssKb, qPrintable(peakRssCase), highWater, longestGiveUpMs,
              qPrintable(longestGiveUpCase));
        client.reset();
        room.reset();
        home.reset();
    }

    void cleanup()
    {
        if (room)
            room->holdAnnouncements = false;
        if (!QTest::currentTestFailed() || !client)
            return;
        // Back to the entry window for the next case: an open meeting ends with the room's close.
        room->setFault(std::nullopt);
        dismissFileNotSent();
        const int index = client->log->lineCount();
        room->closeAll();
        pollFor([&] { return lineAfter(kMeetingEnded, index); }, kLetGoMs);
        if (client)
            qInfo("client's last lines:\n%s\nthe room's:\n%s", qPrintable(client->log->tail(25)),
                  qPrintable(room->events.join('\n')));
        // A client that stopped, left windows open over the entry window or does not show the entry
        // window again (still busy with what the room sent) would fail every later case for that
        // alone: a new one runs them, and this case's failure stands.
        const bool entryShown = pollFor([&] { return entryWindowShown(); }, kLetGoMs);
        const int windows = client->process.state() == QProcess::Running ? visibleWindows() : 0;
        if (client->process.state() != QProcess::Running || windows > 1 || !entryShown) {
            qInfo("a new client runs the next cases (the last one %s)",
                  client->process.state() != QProcess::Running
                      ? "stopped"
                      : qPrintable(QStringLiteral("shows %1 windows, the entry window %2")
                                       .arg(windows)
                                       .arg(entryShown ? "among them" : "not")));
            client->process.kill();
            client->process.waitForFinished(3000);
            client = std::make_unique<Client>();
            if (!client->start(room->address, room->port))
                qWarning("the new client did not start");
        }
    }

    void hostileRoom_data();
    void hostileRoom() { runCase(); }
    // A file transfer's cases, in a function of their own: the toolkit's watchdog times each.
    void fileTransfer_data();
    void fileTransfer() { runCase(); }
    // Attacks on the control channel, each measured against a quiet stretch of the meeting before it.
    void controlAttack_data();
    void controlAttack() { runAttack(); }
    // PLIVORA_HOSTILE_LONG=1: the cases that last as long as the client's own limits (60 s and 30 s).
    void hostileRoomLong_data();
    void hostileRoomLong()
    {
        if (!qEnvironmentVariableIsSet("PLIVORA_HOSTILE_LONG"))
            QSKIP("set PLIVORA_HOSTILE_LONG to run the cases of a minute");
        runCase();
    }
    void fileTransferLong_data();
    void fileTransferLong()
    {
        if (!qEnvironmentVariableIsSet("PLIVORA_HOSTILE_LONG"))
            QSKIP("set PLIVORA_HOSTILE_LONG to run the cases of a minute");
        runCase();
    }
    void controlAttackLong_data();
    void controlAttackLong()
    {
        if (!qEnvironmentVariableIsSet("PLIVORA_HOSTILE_LONG"))
            QSKIP("set PLIVORA_HOSTILE_LONG to run the cases of a minute");
        runAttack();
    }
    // The room accepts an announced file only once the client has given it up and announced the next.
    void lateAcceptanceLong();
};

void TestHostileRoom::addColumns()
{
    QTest::addColumn<int>("exchange");
    QTest::addColumn<QByteArray>("prefix"); // sent at once before the paced bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pace");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("limitMs");       // GivesUp, Closed, Listed: in time; CarriesOn, NotListed: for
    QTest::addColumn<QByteArray>("answer"); // a body the client must send on the exchange, when given
}

namespace {

// The refused lengths on every framed exchange; -2 stands for the exchange's cap + 1.
struct Length
{
    const char* name;
    qint64 value;
};
const Length refused[] = {
    {"cap + 1", -2}, {"0x7FFFFFFF", 0x7FFFFFFF}, {"0xFFFFFFFF", 0xFFFFFFFF}, {"negative", 0x80000000}};

void row(const char* name, Exchange exchange, const QByteArray& prefix, const QByteArray& bytes, Pace pace,
         bool closeAfter, Outcome outcome, int limitMs, const QByteArray& answer = QByteArray())
{
    QTest::newRow(name) << int(exchange) << prefix << bytes << int(pace) << closeAfter << int(outcome)
                        << limitMs << answer;
}

} // namespace

void TestHostileRoom::hostileRoom_data()
{
    addColumns();
    HostileRoom model; // not started: only for its replies
    model.code = QStringLiteral("H0000");
    const QByteArray settings =
        message(16, R"({"version": "1", "device_name": "Room 12", "allowDistantScreenshot": true})");

    // Every length on every framed exchange.
    const struct
    {
        Exchange exchange;
        const char* name;
        int cap;
    } framedExchanges[] = {{Exchange::CodeTest, "code test", kCodeTestCap},
                           {Exchange::Control, "control", kControlCap},
                           {Exchange::UpdateCheck, "update check", kUpdateCap},
                           {Exchange::UpdateDownload, "update download", kUpdateCap}};
    const QByteArray downloadHeader = framed(le32(1000)); // an image of 1000 bytes
    for (const auto& e : framedExchanges) {
        for (const Length& length : refused) {
            const qint64 value = length.value == -2 ? e.cap + 1 : length.value;
            // The update check takes the byte after the first non-zero length as its verdict (here
            // 'x', which changes nothing) and closes; the others refuse the length.
            row(qPrintable(QStringLiteral("%1: length %2").arg(e.name, length.name)), e.exchange, {},
                lengthOnly(value), Pace::AtOnce, false, Outcome::GivesUp, 2000 + kSlackMs);
        }
    }
    // Length 0: an empty frame, then what each exchange makes of silence or of a stream of them.
    row("code test: length 0, then silence", Exchange::CodeTest, {}, le32(0), Pace::AtOnce, false,
        Outcome::GivesUp, 2000 + kSlackMs);
    row("control: length 0, a flood of them", Exchange::Control, {}, le32(0), Pace::Flood, false,
        Outcome::CarriesOn, 3000);
    row("update check: length 0, then silence", Exchange::UpdateCheck, {}, le32(0), Pace::AtOnce, false,
        Outcome::GivesUp, 1000 + kSlackMs);
    row("update download: length 0 before the header, then the close", Exchange::UpdateDownload, {},
        le32(0) + le32(0), Pace::AtOnce, true, Outcome::Closed, 0);
    row("update download: data frames of length 0, a flood of them", Exchange::UpdateDownload, downloadHeader,
        le32(0), Pace::Flood, false, Outcome::CarriesOn, 3000);
    // The cap itself: a whole frame of that length is taken, and what it says is refused.
    QByteArray refusal = model.codeTestReply(false);
    refusal.append(QByteArray(kCodeTestCap - refusal.size(), ' '));
    row("code test: length the cap, a refusal", Exchange::CodeTest, {}, framed(refusal), Pace::AtOnce, false,
        Outcome::GivesUp, 2000 + kSlackMs);
    QByteArray unknownType = message(99);
    unknownType.append(QByteArray(kControlCap - unknownType.size(), '\0'));
    row("control: length the cap, an unknown type", Exchange::Control, {}, framed(unknownType), Pace::AtOnce,
        false, Outcome::CarriesOn, 2000);
    row("update check: length the cap, verdict 0", Exchange::UpdateCheck, {},
        framed(QByteArray(kUpdateCap, '\0')), Pace::AtOnce, false, Outcome::GivesUp, 2000 + kSlackMs);
    row("update download: a data frame of the cap, then the close mid-download", Exchange::UpdateDownload,
        framed(le32(2 * kUpdateCap)), framed(QByteArray(kUpdateCap, 'd')), Pace::AtOnce, true,
        Outcome::Closed, 0);
    row("update download: a data frame of cap + 1", Exchange::UpdateDownload, downloadHeader,
        lengthOnly(kUpdateCap + 1), Pace::AtOnce, false, Outcome::GivesUp, 1000 + kSlackMs);
    row("update download: an image above the size limit", Exchange::UpdateDownload, framed(le32(0xFFFFFFFF)),
        framed("data"), Pace::AtOnce, false, Outcome::GivesUp, 1000 + kSlackMs);

    // Lengths and bodies split byte by byte.
    // Short, so that it is whole well within the client's 2 s even on a loaded machine.
    const QByteArray shortReply = R"({"is_valid":true,"id":"7","name":"Room 12","type":2})";
    row("code test: split byte by byte", Exchange::CodeTest, {}, framed(shortReply), Pace::ByteByByte, false,
        Outcome::Listed, 2000);
    row("control: split byte by byte", Exchange::Control, {}, framed(message(21)) + framed(settings),
        Pace::ByteByByte, false, Outcome::CarriesOn, 1000, message(20));
    row("update check: split byte by byte", Exchange::UpdateCheck, {}, framed(QByteArray(1, '\0')),
        Pace::ByteByByte, false, Outcome::GivesUp, 1000 + kSlackMs);
    row("update download: split byte by byte, then the close mid-download", Exchange::UpdateDownload, {},
        downloadHeader + framed("0123456789"), Pace::ByteByByte, true, Outcome::Closed, 0);

    // One byte a second (the control channel's is among the long cases: it lasts a minute).
    row("code test: 1 byte a second", Exchange::CodeTest, {}, framed(model.codeTestReply(true)),
        Pace::Trickle, false, Outcome::GivesUp, 2000 + kSlackMs);
    row("update check: 1 byte a second", Exchange::UpdateCheck, {}, framed(QByteArray(1, '\0')),
        Pace::Trickle, false, Outcome::GivesUp, 30000 + kSlackMs);
    row("update download: 1 byte a second", Exchange::UpdateDownload, downloadHeader,
        framed(QByteArray(100, 'd')), Pace::Trickle, false, Outcome::CarriesOn, 4000);

    // Floods.
    row("discovery: 2000 replies to each request", Exchange::Discovery, {}, QByteArray(), Pace::Flood, false,
        Outcome::Listed, 3000);
    row("code test: a flood of empty frames", Exchange::CodeTest, {}, le32(0), Pace::Flood, false,
        Outcome::GivesUp, 2000 + kSlackMs);
    row("control: a flood of remote-control queries", Exchange::Control, {}, framed(message(21)), Pace::Flood,
        false, Outcome::CarriesOn, 3000, message(20));

    // 10,000-deep JSON.
    row("code test: 10,000-deep JSON", Exchange::CodeTest, {}, framed(deepJson()), Pace::AtOnce, false,
        Outcome::GivesUp, 2000 + kSlackMs);
    row("control: 10,000-deep JSON in every JSON message", Exchange::Control, {},
        framed(message(9, deepJson())) + framed(message(16, deepJson())) + framed(message(18, deepJson())) +
            framed(message(24, deepJson())) + framed(message(21)),
        Pace::AtOnce, false, Outcome::CarriesOn, 1000, message(20));

    // Invalid UTF-8.
    const QByteArray badText = "Room \xff\xfe\xc0\x80 \xed\xa0\x80";
    row("code test: invalid UTF-8", Exchange::CodeTest, {},
        framed(R"({"is_valid": true, "id": ")" + badText + R"(", "name": ")" + badText + R"(", "type": 2})"),
        Pace::AtOnce, false, Outcome::GivesUp, 2000 + kSlackMs);
    row("control: invalid UTF-8", Exchange::Control, {},
        framed(message(16, R"({"version": "1", "device_name": ")" + badText + R"("})")) +
            framed(message(18, R"([")" + badText + R"("])")) + framed(message(21)),
        Pace::AtOnce, false, Outcome::CarriesOn, 1000, message(20));

    // The room closes mid-frame.
    row("code test: close mid-frame", Exchange::CodeTest, {}, le32(100) + QByteArray(50, 'x'), Pace::AtOnce,
        true, Outcome::Closed, 0);
    row("control: close mid-frame", Exchange::Control, {}, le32(100) + QByteArray(50, 'x'), Pace::AtOnce,
        true, Outcome::Closed, kLetGoMs);
    row("update check: close mid-length", Exchange::UpdateCheck, {}, QByteArray(2, '\x01'), Pace::AtOnce,
        true, Outcome::Closed, 0);
    row("update download: close mid-frame mid-download", Exchange::UpdateDownload, downloadHeader,
        le32(100) + QByteArray(50, 'd'), Pace::AtOnce, true, Outcome::Closed, 0);

    // Stream parameters carrying ports and ids of 0 and 100,000: the only sizes the room gives on
    // the control channel.
    row("control: stream port and id 0", Exchange::Control, {},
        framed(message(9, R"({"Port": 0, "ID": 0, "Ip": "127.0.0.1"})")) + framed(message(21)), Pace::AtOnce,
        false, Outcome::CarriesOn, 2000, message(20));
    row("control: stream port and id 100,000", Exchange::Control, {},
        framed(message(9, R"({"Port": 100000, "ID": 100000, "Ip": "127.0.0.1"})")) + framed(message(21)),
        Pace::AtOnce, false, Outcome::CarriesOn, 2000, message(20));

    // Discovery datagrams shorter and longer than a reply (the code test refuses meanwhile, so the
    // datagram alone decides). Longer ones carry a whole reply in their first 288 bytes.
    for (int size : {0, 1, 287})
        row(qPrintable(QStringLiteral("discovery: a reply cut to %1 bytes").arg(size)), Exchange::Discovery,
            {}, QByteArray("cut:") + QByteArray::number(size), Pace::AtOnce, false, Outcome::NotListed, 2000);
    for (int size : {289, 1000, 1001, 65507})
        row(qPrintable(QStringLiteral("discovery: a reply of %1 bytes").arg(size)), Exchange::Discovery, {},
            QByteArray("pad:") + QByteArray::number(size), Pace::AtOnce, false, Outcome::Listed, 3000);
    row("discovery: invalid UTF-8", Exchange::Discovery, {}, QByteArray("bad name"), Pace::AtOnce, false,
        Outcome::Listed, 3000);
}

void TestHostileRoom::hostileRoomLong_data()
{
    addColumns();
    // The room stops reading and keeps asking for answers: what the client holds must stay bounded.
    row("control: a room that never reads, 60 s", Exchange::Control, {}, framed(message(21)),
        Pace::NotReading, false, Outcome::CarriesOn, 60000);
    // A body that never ends arrives at a byte a second: the client cuts it off at its body limit,
    // counted from the first byte, which comes a second after the fault begins.
    row("control: 1 byte a second", Exchange::Control, {}, framed(message(99, QByteArray(200, 'x'))),
        Pace::Trickle, false, Outcome::GivesUp, Kov::Network::TcpSocket::kBodyTimeoutMs + 1000 + kSlackMs);
    // Empty frames only: the check gives up at its overall limit.
    row("update check: a flood of empty frames", Exchange::UpdateCheck, {}, le32(0), Pace::Flood, false,
        Outcome::GivesUp, int(UpdateLimits().checkTimeLimitMs) + kSlackMs);
}

void TestHostileRoom::fileTransfer_data()
{
    addColumns();
    // A file transfer: the acknowledgement of its opening (refused, every try fails: the file is
    // not sent) and of the whole file (refused: the transfer is cut). Either way the user is told.
    const QByteArray acknowledgement = framed("OK");
    const struct
    {
        Exchange exchange;
        const char* name;
    } acknowledgements[] = {{Exchange::FileTransfer, "file transfer: opening acknowledgement"},
                            {Exchange::FileTransferEnd, "file transfer: final acknowledgement"}};
    for (const auto& a : acknowledgements) {
        for (const Length& length : refused) {
            const qint64 value = length.value == -2 ? kFileCap + 1 : length.value;
            row(qPrintable(QStringLiteral("%1 of length %2").arg(a.name, length.name)), a.exchange, {},
                lengthOnly(value), Pace::AtOnce, false, Outcome::GivesUp, 2000 + kSlackMs);
        }
        row(qPrintable(QStringLiteral("%1 of length 0, then the close").arg(a.name)), a.exchange, {}, le32(0),
            Pace::AtOnce, true, Outcome::Closed, 2000 + kSlackMs);
        // Whole frames are taken, whatever they hold, up to the cap.
        row(qPrintable(QStringLiteral("%1 of length the cap").arg(a.name)), a.exchange, {},
            framed(QByteArray(kFileCap, 'k')), Pace::AtOnce, false, Outcome::Sent, 3000 + kSlackMs);
        row(qPrintable(QStringLiteral("%1 split byte by byte").arg(a.name)), a.exchange, {}, acknowledgement,
            Pace::ByteByByte, false, Outcome::Sent, 3000 + kSlackMs);
        // A flood from the opening on: the client may take one sent before the file as the final one,
        // and its close on the unread rest resets the connection, which may cost the room the file.
        row(qPrintable(QStringLiteral("%1, a flood of them").arg(a.name)), a.exchange, {}, acknowledgement,
            Pace::Flood, false, a.exchange == Exchange::FileTransfer ? Outcome::Ends : Outcome::Sent,
            3000 + kSlackMs);
    }
    // Six bytes, the last 5 s after the first: within the client's 10 s for a reply's body.
    row("file transfer: opening acknowledgement at 1 byte a second", Exchange::FileTransfer, {},
        acknowledgement, Pace::Trickle, false, Outcome::Sent, 8000 + kSlackMs);
    // Once the size is announced: the client is sending the data, or waiting for the acknowledgement.
    row("file transfer: close mid-transfer", Exchange::FileTransferData, {}, {}, Pace::AtOnce, true,
        Outcome::Closed, 2000 + kSlackMs);
}

void TestHostileRoom::fileTransferLong_data()
{
    addColumns();
    const FileTransfer::Limits transfer;
    // A room that never acknowledges: every try of the opening waits its limit, the whole file its own.
    row("file transfer: opening never acknowledged (an empty frame, then silence)", Exchange::FileTransfer,
        {}, le32(0), Pace::AtOnce, false, Outcome::GivesUp,
        transfer.connectTries * transfer.openingAckTimeoutMs + 2000 + kSlackMs);
    // Empty frames are taken one per 5 ms (no busy loop): the room's close behind a second of them is
    // seen at the limit for the whole file's acknowledgement.
    row("file transfer: final acknowledgement, a flood of empty frames, then the close",
        Exchange::FileTransferEnd, {}, le32(0), Pace::Flood, true, Outcome::Closed,
        transfer.finalAckTimeoutMs + 2000 + kSlackMs);
    row("file transfer: whole file never acknowledged", Exchange::FileTransferEnd, {}, {}, Pace::AtOnce,
        false, Outcome::GivesUp, transfer.finalAckTimeoutMs + 2000 + kSlackMs);
}

void TestHostileRoom::runCase()
{
    QFETCH(int, exchange);
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, bytes);
    QFETCH(int, pace);
    QFETCH(bool, closeAfter);
    QFETCH(int, outcome);
    QFETCH(int, limitMs);
    QFETCH(QByteArray, answer);
    QVERIFY2(client->process.state() == QProcess::Running, "the client stopped in an earlier case");
    const Exchange on = Exchange(exchange);
    const Outcome expected = Outcome(outcome);
    const bool fileExchange = isFileExchange(on);
    ++casesRun;

    // A code of its own: replies to an earlier search, still waiting in the client's socket, name
    // another code and cannot list the room in this case.
    const QString previousCode = room->code;
    while (room->code == previousCode)
        room->code = QStringLiteral("H%1").arg(QRandomGenerator::global()->bounded(1000, 9999));

    Fault fault;
    fault.exchange = on;
    fault.prefix = prefix;
    fault.bytes = bytes;
    fault.pace = Pace(pace);
    fault.closeAfter = closeAfter;
    fault.floodMs = expected == Outcome::CarriesOn ? limitMs : fileExchange ? 1000 : limitMs + 1000;
    // Discovery rows that build on the room's own reply: the whole of it, cut, padded, or a bad name.
    if (on == Exchange::Discovery && fault.bytes.isEmpty())
        fault.bytes = room->discoveryReply();
    else if (on == Exchange::Discovery && fault.bytes.startsWith("cut:"))
        fault.bytes = room->discoveryReply().left(fault.bytes.mid(4).toInt());
    else if (on == Exchange::Discovery && fault.bytes.startsWith("pad:"))
        fault.bytes = room->discoveryReply().leftJustified(fault.bytes.mid(4).toInt(), '\xee');
    else if (on == Exchange::Discovery && fault.bytes == "bad name")
        fault.bytes = room->discoveryReply().replace(16, 10, "R\xff\xfe\xc0\x80\xed\xa0\x80 \xf8");
    room->updateVerdict = on == Exchange::UpdateDownload ? 2 : 0;
    room->setFault(fault);
    const qint64 rssBefore = residentKb(client->process.processId());

    const int caseStart = client->log->lineCount();
    const int filesBefore = room->filesReceived();
    QVERIFY2(typeCode(), "the code typed did not reach the entry window");
    if (on == Exchange::Control || fileExchange) {
        QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, caseStart); }, 8000), "the room was not found");
        QVERIFY2(join(), "no toolbar before the fault");
        if (on == Exchange::Control)
            QVERIFY(room->startFault());
        else
            QVERIFY2(sendScreenshot(), "no file was announced");
        QVERIFY2(pollFor([&] { return room->faultBegan(); }, 8000), "the transfer never reached the fault");
    } else if (on == Exchange::UpdateDownload) {
        // The check asks for the update: the popup's Ok starts the download.
        QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, caseStart); }, 8000), "the room was not found");
        for (int attempt = 0; attempt < 10 && !room->faultBegan(); ++attempt) {
            pollFor([&] { return room->faultBegan(); }, 2000);
            if (!room->faultBegan())
                clickAt(entryPoint(client->windowId, kUpdateOk));
        }
        QVERIFY2(room->faultBegan(), "no download was asked for");
    } else {
        QVERIFY2(pollFor([&] { return room->faultBegan(); }, 8000), "the client never reached the fault");
    }
    const int faultStart = client->log->lineCount();

    const auto fileNotSentShown = [&] { return !fileNotSentBox().isEmpty(); };
    switch (expected) {
    case Outcome::GivesUp:
        if (fileExchange) {
            QVERIFY2(pollFor(fileNotSentShown, limitMs), "the user was not told in time");
            noteGiveUp(room->sinceFaultMs());
        } else if (on == Exchange::Control) {
            QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, faultStart); }, limitMs),
                     "the meeting did not end in time");
            noteGiveUp(room->sinceFaultMs());
        } else {
            QVERIFY2(
                pollFor([&] { return room->gaveUpAfter() >= 0; }, limitMs),
                qPrintable(
                    QStringLiteral("the client kept the connection for %1 ms").arg(room->sinceFaultMs())));
            noteGiveUp(room->gaveUpAfter());
        }
        break;
    case Outcome::Closed:
        if (fileExchange) {
            QVERIFY2(pollFor(fileNotSentShown, limitMs), "the user was not told in time");
            noteGiveUp(room->sinceFaultMs());
            break;
        }
        QVERIFY(pollFor([&] { return room->sinceFaultMs() >= 300; }, 5000));
        if (on == Exchange::Control) {
            QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, faultStart); }, limitMs),
                     "the meeting did not end after the room's close");
            noteGiveUp(room->sinceFaultMs());
        }
        break;
    case Outcome::CarriesOn: {
        QVERIFY(pollFor([&] { return room->sinceFaultMs() >= limitMs / 2; }, limitMs + 5000));
        const qint64 rssHalfWay = residentKb(client->process.processId());
        QVERIFY(pollFor([&] { return room->sinceFaultMs() >= limitMs; }, limitMs + 5000));
        const qint64 rssAtEnd = residentKb(client->process.processId());
        if (!answer.isEmpty()) {
            // The room's pacing may run late on a loaded machine: the answer gets time of its own.
            const auto answered = [&] {
                const QList<QByteArray>& heard = room->heardBodies();
                return std::any_of(heard.begin(), heard.end(),
                                   [&](const QByteArray& body) { return body.startsWith(answer); });
            };
            QVERIFY2(pollFor(answered, 5000), "the client did not answer");
        }
        QCOMPARE(room->gaveUpAfter(), qint64(-1));
        if (on == Exchange::Control)
            QVERIFY2(!lineAfter(kMeetingEnded, faultStart), "the meeting ended");
        if (Pace(pace) == Pace::NotReading) {
            const qint64 growthKb = peakRssKb - rssBefore;
            qInfo("never read for %d s: client resident memory %lld kB before, %lld kB half-way, %lld kB at "
                  "the end, %lld kB at most",
                  limitMs / 1000, rssBefore, rssHalfWay, rssAtEnd, peakRssKb);
            QVERIFY2(growthKb < 32 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(growthKb)));
            // What the client holds for the room no longer grows in the second half.
            QVERIFY2(
                rssAtEnd - rssHalfWay < 2048,
                qPrintable(QStringLiteral("grew by %1 kB in the second half").arg(rssAtEnd - rssHalfWay)));
        }
        QElapsedTimer sinceClose;
        sinceClose.start();
        room->closeAll();
        if (on == Exchange::Control) {
            QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, faultStart); }, kLetGoMs),
                     "the meeting did not end after the room's close");
            noteGiveUp(sinceClose.elapsed());
        }
        break;
    }
    case Outcome::Listed:
        QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, caseStart); }, limitMs),
                 "the room was not shown");
        break;
    case Outcome::NotListed:
        QVERIFY(!pollFor([&] { return lineAfter(kRoomShown, caseStart); }, limitMs));
        break;
    case Outcome::Sent:
        QVERIFY2(pollFor(
                     [&] {
                         return room->filesReceived() > filesBefore &&
                                room->openConnections(Exchange::FileTransfer) == 0;
                     },
                     limitMs),
                 "the file did not reach the room, or the client kept the transfer open");
        QVERIFY2(!pollFor(fileNotSentShown, 1000), "the user was told a sent file was not sent");
        break;
    case Outcome::Ends:
        QVERIFY2(pollFor([&] { return room->openConnections(Exchange::FileTransfer) == 0; }, limitMs),
                 "the client kept the transfer open");
        pollFor(fileNotSentShown, 1000);
        break;
    }
    if (fileExchange && expected != Outcome::Sent) {
        // The transfer is given up too, not left behind the message.
        QVERIFY2(pollFor([&] { return room->openConnections(Exchange::FileTransfer) == 0; }, 1000),
                 "the transfer was kept open");
        QVERIFY2(dismissFileNotSent(), "the message could not be closed");
    }
    if (on == Exchange::CodeTest && expected != Outcome::Listed)
        QVERIFY2(!lineAfter(kRoomShown, caseStart), "a refused room was shown");

    QVERIFY2(client->process.state() == QProcess::Running, "the client stopped");

    // The room behaves again: a new join brings the toolbar up, and the room's close ends it.
    room->setFault(std::nullopt);
    room->updateVerdict = 0;
    const int recoveryStart = client->log->lineCount();
    if (on == Exchange::UpdateDownload) {
        // The failed download's panel goes first: the popup's Cancel lies under it until then.
        QVERIFY2(pollFor([&] { return room->openConnections(Exchange::UpdateDownload) == 0; },
                         int(UpdateLimits().transferTimeoutMs) + kSlackMs),
                 "the download was not given up");
        pollFor([] { return false; }, 300);
        clickAt(entryPoint(client->windowId, kUpdateCancel));
    }
    if (fileExchange) {
        // The same meeting sends again, and the file reaches the room; then the room's close ends it.
        const int received = room->filesReceived();
        QVERIFY2(sendScreenshot(), "no new send after the case");
        QVERIFY2(pollFor(
                     [&] {
                         return room->filesReceived() > received &&
                                room->openConnections(Exchange::FileTransfer) == 0;
                     },
                     5000),
                 "the new send did not reach the room");
        QVERIFY2(fileNotSentBox().isEmpty(), "the new send was said not to be sent");
        const int sent = client->log->lineCount();
        room->closeAll();
        QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, sent); }, kLetGoMs),
                 "the meeting did not end");
    }
    const bool joinsAgain = on == Exchange::Control || on == Exchange::UpdateDownload || fileExchange;
    joinOnceMore(joinsAgain, joinsAgain ? recoveryStart : caseStart);
}

void TestHostileRoom::addAttackColumns()
{
    QTest::addColumn<QByteArray>("bytes"); // the frames of the attack: flooded, or sent once
    QTest::addColumn<int>("pace");         // Flood, NotReading (a flood, then silence) or AtOnce
    QTest::addColumn<int>("attackMs");     // how long the flood lasts, or the message is watched
    QTest::addColumn<int>("streamPlace");  // the stream parameters' port, for their attacks
    QTest::addColumn<int>("outcome");      // CarriesOn, or GivesUp (the meeting ends)
    QTest::addColumn<int>("limitMs");      // GivesUp: from the room's silence to the meeting's end
}

namespace {

void attackRow(const char* name, const QByteArray& bytes, Pace pace, int attackMs,
               StreamPlace place = StreamPlace::None, Outcome outcome = Outcome::CarriesOn, int limitMs = 0)
{
    QTest::newRow(name) << bytes << int(pace) << attackMs << int(place) << int(outcome) << limitMs;
}

QByteArray streamParameters(quint16 port)
{
    return framed(
        message(9, QStringLiteral(R"({"Port": %1, "ID": 1, "Ip": "127.0.0.1"})").arg(port).toUtf8()));
}

} // namespace

void TestHostileRoom::controlAttack_data()
{
    addAttackColumns();
    // Answers to a screenshot the client never asked for: nothing to show, nothing to save.
    attackRow("control: unasked screenshot refusals, a flood", framed(message(12)), Pace::Flood, kFloodMs);
    attackRow("control: unasked screenshot errors, a flood", framed(message(13)), Pace::Flood, kFloodMs);
    attackRow("control: unasked screenshots of 1 MB, a flood", framed(message(11, QByteArray(1 << 20, 'p'))),
              Pace::Flood, kFloodMs);
    // The room's state again and again: the toolbar shows the latest, and answers clicks meanwhile.
    attackRow("control: full-screen states, a flood",
              framed(message(24, R"({"allowFullscreen": true, "isInFullscreen": false})")), Pace::Flood,
              kFloodMs);
    attackRow("control: room settings, a flood",
              framed(message(16, R"({"version":"1","device_name":"Room 12","allowDistantScreenshot":true})")),
              Pace::Flood, kFloodMs);
    // Stream parameters again and again (built with the port when the case runs): a meeting
    // streams to one place, however often the room names it.
    attackRow("control: stream parameters to a port where nothing listens, a flood", {}, Pace::Flood,
              kFloodMs, StreamPlace::Silent);
    attackRow("control: stream parameters to a port that takes the stream, a flood", {}, Pace::Flood,
              kFloodMs, StreamPlace::Listening);
    // Bodies above what their type may hold, within the frame cap: skipped, not held, and the
    // meeting reads on (the remote-control query after each one is answered).
    const int typeBytes = 4;
    attackRow("control: room settings of 64 MiB of '['",
              framed(message(16, QByteArray(64 * 1024 * 1024 - typeBytes, '['))), Pace::AtOnce, kWatchMs);
    // Twelve characters each: short, as extensions go.
    QByteArray extensions = "[";
    for (int i = 0; i < 1000000; ++i)
        extensions += QByteArray(i ? "," : "") + "\"" + QByteArray::number(i).rightJustified(12, 'e') + "\"";
    extensions += ']';
    attackRow("control: accepted extensions, a list of 1,000,000 strings", framed(message(18, extensions)),
              Pace::AtOnce, kWatchMs);
}

void TestHostileRoom::controlAttackLong_data()
{
    addAttackColumns();
    // The room floods requests that the client answers while it reads none of the answers, then
    // goes silent: the client's writes stall, and the silence limit must still end the meeting.
    attackRow("control: remote-control queries, unread answers, then silence", framed(message(21)),
              Pace::NotReading, 3000, StreamPlace::None, Outcome::GivesUp,
              Kov::Network::TcpSocket::kSilenceLimitMs + kSlackMs);
}

void TestHostileRoom::runAttack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pace);
    QFETCH(int, attackMs);
    QFETCH(int, streamPlace);
    QFETCH(int, outcome);
    QFETCH(int, limitMs);
    QVERIFY2(client->process.state() == QProcess::Running, "the client stopped in an earlier case");
    ++casesRun;
    const qint64 pid = client->process.processId();
    const StreamPlace place = StreamPlace(streamPlace);
    const bool endsMeeting = Outcome(outcome) == Outcome::GivesUp;

    const QString previousCode = room->code;
    while (room->code == previousCode)
        room->code = QStringLiteral("H%1").arg(QRandomGenerator::global()->bounded(1000, 9999));
    room->setFault(std::nullopt);
    StreamTarget target;
    if (place != StreamPlace::None) {
        QVERIFY(target.start(room->address, place));
        bytes = streamParameters(target.port);
    }

    const int caseStart = client->log->lineCount();
    QVERIFY2(typeCode(), "the code typed did not reach the entry window");
    QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, caseStart); }, 8000), "the room was not found");
    QVERIFY2(join(), "no toolbar before the attack");

    // A quiet stretch of the meeting; for stream parameters, one set of them first: a meeting that
    // streams to that place once.
    if (place != StreamPlace::None)
        QVERIFY(room->sendOnControl(bytes));
    pollFor([] { return false; }, place == StreamPlace::None ? 1000 : 2000);
    Footprint quiet = Footprint::start(pid);
    const int windowsBefore = visibleWindows();
    const qint64 quietClickMs = clickAnswerMs(quiet);
    QVERIFY2(watch(quiet, 2000), "the client stopped in the quiet meeting");
    const int oneStreamConnections = target.open;

    Fault fault;
    fault.exchange = Exchange::Control;
    fault.bytes = bytes;
    fault.pace = Pace(pace);
    fault.floodMs = attackMs;
    room->setFault(fault);
    target.resetMostOpen();
    const int attackStart = client->log->lineCount();
    Footprint attack = Footprint::start(pid);
    QVERIFY(room->startFault());

    QElapsedTimer attackTime;
    attackTime.start();
    const int watchMs = endsMeeting ? attackMs + limitMs : attackMs;
    QList<qint64> clicks;
    int mostWindows = windowsBefore;
    qint64 nextClickMs = kFirstClickMs;
    qint64 endedAfterMs = -1; // from the start of the attack
    QString stoppedBecause;
    while (attackTime.elapsed() < watchMs && client->process.state() == QProcess::Running) {
        if (lineAfter(kMeetingEnded, attackStart)) {
            endedAfterMs = room->sinceFaultMs();
            break;
        }
        attack.sample();
        sampleMemory();
        if (attack.peakKb - quiet.peakKb > kAttackStopMemoryKb)
            stoppedBecause = QStringLiteral("memory");
        else if (attack.mostThreads - quiet.mostThreads > kAttackStopThreads)
            stoppedBecause = QStringLiteral("threads");
        else if (attack.mostDescriptors - quiet.mostDescriptors > kAttackStopDescriptors)
            stoppedBecause = QStringLiteral("descriptors");
        if (!stoppedBecause.isEmpty()) {
            room->closeAll();
            break;
        }
        if (attackTime.elapsed() >= nextClickMs) {
            const int index = client->log->lineCount();
            const qint64 answeredMs = clickAnswerMs(attack);
            // A click that met the meeting's end is not the toolbar's answer time.
            if (!lineAfter(kMeetingEnded, index))
                clicks.append(answeredMs);
            mostWindows = std::max(mostWindows, visibleWindows());
            nextClickMs = attackTime.elapsed() + kClickEveryMs;
        }
        QTest::qWait(10);
    }
    attack.sample();
    mostWindows = std::max(mostWindows, visibleWindows());

    QStringList clickTexts;
    for (qint64 ms : qAsConst(clicks))
        clickTexts.append(ms < 0 ? QStringLiteral("none") : QString::number(ms));
    QStringList figures{
        QStringLiteral("quiet meeting: %1; a click answered in %2 ms").arg(quiet.summary()).arg(quietClickMs),
        QStringLiteral("attack: %1; clicks answered in %2 ms; visible windows %3 before, %4 at most")
            .arg(attack.summary(), clickTexts.join(", "))
            .arg(windowsBefore)
            .arg(mostWindows)};
    if (place == StreamPlace::Listening)
        figures.append(
            QStringLiteral("stream connections: %1 for one set of parameters, %2 open at once in the attack, "
                           "%3 taken in all")
                .arg(oneStreamConnections)
                .arg(target.mostOpen)
                .arg(target.accepted));
    // A flood ends in the room's silence; a meeting that ends before it is in time too.
    const qint64 endedAfterSilenceMs = endedAfterMs < 0 ? -1 : std::max<qint64>(0, endedAfterMs - attackMs);
    if (endsMeeting && endedAfterMs < 0)
        figures.append(
            QStringLiteral("the meeting did not end within %1 ms of the room's silence").arg(limitMs));
    else if (endsMeeting)
        figures.append(QStringLiteral("the meeting ended %1 ms after the attack began, %2 ms after the room "
                                      "went silent")
                           .arg(endedAfterMs)
                           .arg(endedAfterSilenceMs));
    qInfo("%s\n  %s", QTest::currentDataTag(), qPrintable(figures.join("\n  ")));

    // Every limit is checked; those broken are told together.
    QStringList failures;
    if (client->process.state() != QProcess::Running)
        failures.append(QStringLiteral("the client stopped"));
    if (!stoppedBecause.isEmpty())
        failures.append(QStringLiteral("the attack was stopped: the client's %1 grew far past the limit")
                            .arg(stoppedBecause));
    if (attack.peakKb - quiet.peakKb > kAttackExtraMemoryKb)
        failures.append(
            QStringLiteral("peak memory %1 kB over the quiet meeting's").arg(attack.peakKb - quiet.peakKb));
    if (attack.mostThreads - quiet.mostThreads > kAttackExtraThreads)
        failures.append(QStringLiteral("%1 threads, %2 in the quiet meeting")
                            .arg(attack.mostThreads)
                            .arg(quiet.mostThreads));
    if (attack.mostDescriptors - quiet.mostDescriptors > kAttackExtraDescriptors)
        failures.append(QStringLiteral("%1 open descriptors, %2 in the quiet meeting")
                            .arg(attack.mostDescriptors)
                            .arg(quiet.mostDescriptors));
    if (mostWindows > windowsBefore)
        failures.append(QStringLiteral("%1 windows shown, %2 before").arg(mostWindows).arg(windowsBefore));
    if (clicks.isEmpty())
        failures.append(QStringLiteral("no click during the attack"));
    if (std::any_of(clicks.begin(), clicks.end(),
                    [](qint64 ms) { return ms < 0 || ms > kClickAnswerLimitMs; }))
        failures.append(QStringLiteral("clicks answered in %1 ms").arg(clickTexts.join(", ")));
    if (place == StreamPlace::Listening && oneStreamConnections == 0)
        failures.append(QStringLiteral("one set of stream parameters started no stream"));
    if (place == StreamPlace::Listening && target.mostOpen > oneStreamConnections)
        failures.append(QStringLiteral("%1 stream connections open at once").arg(target.mostOpen));
    if (endsMeeting && endedAfterMs < 0)
        failures.append(QStringLiteral("the meeting did not end in time after the room went silent"));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));

    if (endsMeeting) {
        noteGiveUp(endedAfterSilenceMs);
    } else {
        QVERIFY2(!lineAfter(kMeetingEnded, attackStart), "the meeting ended");
        // The meeting reads on: a remote-control query after the attack is answered.
        const int heardBefore = int(room->heardBodies().size());
        QVERIFY(room->sendOnControl(framed(message(21))));
        QVERIFY2(pollFor(
                     [&] {
                         const QList<QByteArray>& heard = room->heardBodies();
                         return std::any_of(
                             heard.begin() + std::min(heardBefore, int(heard.size())), heard.end(),
                             [](const QByteArray& body) { return body.startsWith(message(20)); });
                     },
                     5000),
                 "the client did not answer after the attack");
        const int ending = client->log->lineCount();
        room->setFault(std::nullopt);
        room->closeAll();
        QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, ending); }, kLetGoMs),
                 "the meeting did not end after the room's close");
    }

    room->setFault(std::nullopt);
    joinOnceMore(true, client->log->lineCount());
}

void TestHostileRoom::lateAcceptanceLong()
{
    if (!qEnvironmentVariableIsSet("PLIVORA_HOSTILE_LONG"))
        QSKIP("set PLIVORA_HOSTILE_LONG to run the cases of a minute");
    QVERIFY2(client->process.state() == QProcess::Running, "the client stopped in an earlier case");
    ++casesRun;
    constexpr qint32 kLateId = 7001;
    constexpr qint32 kLaterId = 7002;
    const int waitMs = Plivora::Advanced::UiMainWindowAdvanced::kAcceptanceWaitMs;
    const int tickMs = Plivora::Advanced::UiMainWindowAdvanced::kTickMs;

    const QString previousCode = room->code;
    while (room->code == previousCode)
        room->code = QStringLiteral("H%1").arg(QRandomGenerator::global()->bounded(1000, 9999));
    room->setFault(std::nullopt);
    room->holdAnnouncements = true;
    const int caseStart = client->log->lineCount();
    QVERIFY2(typeCode(), "the code typed did not reach the entry window");
    QVERIFY2(pollFor([&] { return lineAfter(kRoomShown, caseStart); }, 8000), "the room was not found");
    QVERIFY2(join(), "no toolbar");

    const int announced = room->filesAnnounced();
    QVERIFY2(sendScreenshot(), "no file was announced");
    QElapsedTimer sinceAnnounced;
    sinceAnnounced.start();
    // A second screenshot waits behind the first. Its name holds the second it was taken in, so it
    // is taken a second later; a third click only replaces it while it waits.
    for (int click = 0; click < 2; ++click) {
        pollFor([] { return false; }, 1200);
        QVERIFY2(openUploadFan(), "the upload fan did not open");
        clickAt(onToolbar(kUploadCaptureButton));
    }
    // The room never answers: the client gives the first up, tells the user and announces the second.
    QVERIFY2(pollFor([&] { return room->filesAnnounced() > announced + 1; }, waitMs + tickMs + kSlackMs),
             "the second screenshot was not announced after the first was given up");
    qInfo("the second screenshot announced %lld ms after the first", sinceAnnounced.elapsed());
    // One announcement waits at a time: an acceptance after this one is late.
    QVERIFY2(sinceAnnounced.elapsed() >= waitMs - kSlackMs,
             "the second screenshot was announced before the first was given up");
    QVERIFY2(pollFor([&] { return !fileNotSentBox().isEmpty(); }, 3000), "the user was not told");
    QCOMPARE(room->filesAnnounced(), announced + 2);

    // The acceptance of the first comes late; the second's comes a while later.
    const int transfersBefore = int(room->transferIds().size());
    QVERIFY(room->acceptFile(kLateId));
    pollFor([] { return false; }, 3000);
    QVERIFY(room->acceptFile(kLaterId));
    pollFor(
        [&] {
            return room->openConnections(Exchange::FileTransfer) == 0 &&
                   room->transferIds().size() > transfersBefore;
        },
        5000);
    pollFor([&] { return room->openConnections(Exchange::FileTransfer) == 0; }, 5000);
    const QList<qint64> transfers = room->transferIds().mid(transfersBefore);
    QStringList ids;
    for (qint64 id : transfers)
        ids.append(QString::number(id));
    qInfo("transfers opened after the late acceptance (%d), the later one (%d): %s", kLateId, kLaterId,
          qPrintable(ids.isEmpty() ? QStringLiteral("none") : ids.join(", ")));
    QVERIFY2(!transfers.contains(kLateId), "the second file was sent under the first's late acceptance");
    for (qint64 id : transfers)
        QCOMPARE(id, qint64(kLaterId));

    room->holdAnnouncements = false;
    QVERIFY2(dismissFileNotSent(), "the message could not be closed");
    const int ending = client->log->lineCount();
    room->closeAll();
    QVERIFY2(pollFor([&] { return lineAfter(kMeetingEnded, ending); }, kLetGoMs), "the meeting did not end");
    joinOnceMore(true, client->log->lineCount());
}

QTEST_GUILESS_MAIN(TestHostileRoom)
#include "tst_hostileroom.moc"
