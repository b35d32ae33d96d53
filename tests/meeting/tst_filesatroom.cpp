// Files sent from the meeting toolbar to the room emulator's file side: every byte arrives (the
// room's SHA-256 of each file equals the test's), several at once, and a transfer that the room
// cuts is reported to the user while the next file still goes. A refused extension and the
// room's own size check are seen from the room's side. A transfer outlives the meeting that
// started it.
#include "emulator/ClientSession.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/FileTransferService.h"
#include "emulator/RoomEmulator.h"

#include "ToolbarFileFakes.h"
#include "ToolbarFixture.h"

#include <QCryptographicHash>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <utility>

namespace {

// One file as the room's file side reported it through fileReceived, in arrival order; the checks
// compare it with what the test wrote.
struct Received
{
    QString name;
    qint64 bytes;
    // The room's own SHA-256 of what it took; compared with the test's hash of the content it
    // wrote.
    QByteArray sha256;
    // False when the room cut the transfer; such a file must then be absent from the received
    // folder.
    bool complete;
};

// Calls the call set last once the widget is shown, from the event loop: after whatever showed
// it has run to its end.
class ShownCall : public QObject
{
public:
    // Watches the widget's events without owning it; nothing runs until set() gives a call.
    explicit ShownCall(QWidget& widget) { widget.installEventFilter(this); }
    // Replaces any call not yet run, so only the last one set runs on the next Show.
    void set(std::function<void()> then) { call = std::move(then); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // std::exchange empties the call before it is posted, so a later Show without a new set()
        // runs nothing. The zero-delay single shot runs it from the event loop once the code that
        // showed the widget has returned, with this object as the context.
        if (event->type() == QEvent::Show && call)
            QTimer::singleShot(0, this, std::exchange(call, nullptr));
        // Returning false lets the Show still reach the widget.
        return false;
    }

private:
    std::function<void()> call;
};

// The dialog messages expected, in order, as RecordingDialogs records them ("title|text"):
// {"a0.txt"} gives "File not sent|a0.txt did not reach the room.". They match only with the
// English translator installed.
QStringList toldMessages(const QStringList& names)
{
    QStringList messages;
    for (const QString& name : names)
        messages << "File not sent|" + name + " did not reach the room.";
    return messages;
}

// The toolbar joins the emulated room, as the entry window would.
void joinRoom(Fixture& f, const RoomSettings& settings, const RoomEmulator& room)
{
    Kov::Network::ServerItem server;
    server.ipAddress = settings.address.toString();
    // The port the emulator actually bound: its settings ask for port 0, so the system picks a
    // free one.
    server.port = room.tcpPort();
    f.window->setServerItem(server, QStringLiteral("AB12C"));
}

} // namespace

class TestFilesAtRoom : public QObject
{
    Q_OBJECT

private slots:
    void everyByteArrives_data();
    void everyByteArrives();
    void transferRunningWhenMeetingEndsArrivesWhole();
};

void TestFilesAtRoom::everyByteArrives_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("sizes");      // of the dropped files a0.txt, a1.txt, ... in order
    QTest::addColumn<QList<bool>>("complete");  // per file, as the room saw it
    QTest::addColumn<QStringList>("told");      // names in the user's messages
    QTest::addColumn<QStringList>("roomTakes"); // the file side's list (empty: the announced one)

    // Every file arrives whole and nothing is told, from the empty file up to 3 MiB.
    QTest::newRow("0, 1, 50000, 50001 bytes and 3 MiB")
        << QStringList{} << QList<int>{0, 1, 50000, 50001, 3 * 1024 * 1024}
        << QList<bool>{true, true, true, true, true} << QStringList{} << QStringList{};
    // The room cuts after 100000 bytes, so the 3 MiB a0.txt is reported incomplete and told, while
    // the 20-byte a1.txt still arrives whole.
    QTest::newRow("cut midway: told, and the next goes")
        << QStringList{"--files-cut-after", "100000"} << QList<int>{3 * 1024 * 1024, 20}
        << QList<bool>{false, true} << QStringList{"a0.txt"} << QStringList{};
    // The file side takes only "pdf" while the meeting side still accepts the client's extensions.
    // Both .txt files are therefore accepted, then refused when sent, and both are told.
    QTest::newRow("extension refused by the room: told, and the next goes")
        << QStringList{} << QList<int>{10, 20} << QList<bool>{} << QStringList{"a0.txt", "a1.txt"}
        << QStringList{"pdf"};
}

void TestFilesAtRoom::everyByteArrives()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<bool>, complete);
    QFETCH(QStringList, told);
    QFETCH(QStringList, roomTakes);

    QTemporaryDir received;
    // Each extract() removes the options it reads. Comparing with the program name alone then
    // shows that every test argument was understood.
    arguments = QStringList{"plivora-room-emulator", "--files-folder", received.path()} + arguments;
    const ClientSessionOptions clientOptions = ClientSessionOptions::extract(arguments);
    const FileTransferOptions fileOptions = FileTransferOptions::extract(arguments);
    QCOMPARE(arguments, QStringList{"plivora-room-emulator"});

    QTranslator english; // the user's message names the file
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    // The guard removes the translator even when a failing check returns early.
    auto removeTranslator = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });

    RoomSettings roomSettings;
    roomSettings.address = QHostAddress(QStringLiteral("127.0.0.6"));
    roomSettings.tcpPort = 0;
    roomSettings.discoveryPort = 0;
    RoomEmulator room(roomSettings);
    ClientSessions meetings(clientOptions, roomSettings.name, 0, {});
    room.setConnectionHandler(ConnectionTypes::client, meetings.handler());
    FileTransferService files(fileOptions, roomTakes.isEmpty() ? clientOptions.extensions : roomTakes);
    // The meeting side's acceptance of an announced file tells the file side what to expect.
    connect(&meetings, &ClientSessions::fileAccepted, &files, &FileTransferService::expect);
    room.setConnectionHandler(ConnectionTypes::fileTransfer, files.handler());
    QList<Received> got;
    QStringList roomLog;
    connect(&files, &FileTransferService::fileReceived, this,
            [&got](const QString& name, qint64 bytes, qint64, const QByteArray& sha256, bool whole) {
                // The unnamed qint64 from the signal is not checked.
                got.append({name, bytes, sha256, whole});
            });
    connect(&files, &FileTransferService::eventLogged, this,
            [&roomLog](const QString& line) { roomLog << line; });
    QVERIFY2(room.start(), qPrintable(room.errorString()));

    auto dialogs = std::make_shared<RecordingDialogs::State>();
    // The dialogs are replaced with recording ones whose shared state the test still reads after
    // the toolbar owns them.
    Fixture f(settings(), [&dialogs](UiMainWindowAdvanced::Platform& platform) {
        platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
    });
    joinRoom(f, roomSettings, room);
    // The toolbar has joined once it knows the room's accepted extensions; files are dropped only
    // after that.
    QTRY_COMPARE(f.window->meetingState().acceptedExtensions(), clientOptions.extensions);

    QTemporaryDir sent;
    QList<QUrl> urls;
    QList<QByteArray> digests;
    for (int i = 0; i < sizes.size(); ++i) {
        QByteArray content(sizes[i], '\0');
        // Seeded with the file's index plus one, so each file gets its own repeatable content
        // (a0.txt uses seed 1).
        QRandomGenerator generator(quint32(i + 1));
        for (int j = 0; j < content.size(); ++j)
            content[j] = char(generator.bounded(256));
        QFile file(sent.path() + QStringLiteral("/a%1.txt").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        urls << QUrl::fromLocalFile(file.fileName());
        digests << QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    }
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected, but QObject::event is public. Calling through a QObject pointer
    // still dispatches to the window's override, as if a real drop had reached it.
    static_cast<QObject*>(f.window.get())->event(&drop);

    // An empty "complete" column marks the refused case.
    if (complete.isEmpty()) {
        // Refused by the room: nothing is received, each file is reported.
        QTRY_COMPARE_WITH_TIMEOUT(f.window->fileTransfers().transfersInProgress.load(), 0, 20000);
        QTRY_VERIFY(f.window->fileTransfers().fileQueue.isEmpty());
        QCOMPARE(got.size(), 0);
        // The room must log the refusal three times per file: six lines for the two files.
        QCOMPARE(roomLog.filter("refused: extension not accepted").size(), 3 * sizes.size());
        QTRY_COMPARE(dialogs->messages, toldMessages(told));
        return;
    }
    // One report per file within 30 s, the cut one included.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), sizes.size(), 30000);
    QTRY_VERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    for (int i = 0; i < sizes.size(); ++i) {
        QCOMPARE(got[i].name, QStringLiteral("a%1.txt").arg(i));
        QCOMPARE(got[i].complete, complete[i]);
        if (!complete[i]) {
            QVERIFY(!QFile::exists(received.path() + '/' + got[i].name));
            continue;
        }
        QCOMPARE(got[i].bytes, qint64(sizes[i]));
        QCOMPARE(got[i].sha256, digests[i]);
        QFile kept(received.path() + '/' + got[i].name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The stored file is hashed again, so both the room's report and the bytes on disk are
        // checked.
        QCOMPARE(QCryptographicHash::hash(kept.readAll(), QCryptographicHash::Sha256), digests[i]);
    }
    QTRY_COMPARE(dialogs->messages, toldMessages(told));
}

void TestFilesAtRoom::transferRunningWhenMeetingEndsArrivesWhole()
{
    QTemporaryDir received;
    QStringList arguments{"plivora-room-emulator", "--files-folder", received.path()};
    const ClientSessionOptions clientOptions = ClientSessionOptions::extract(arguments);
    const FileTransferOptions fileOptions = FileTransferOptions::extract(arguments);

    RoomSettings roomSettings;
    roomSettings.address = QHostAddress(QStringLiteral("127.0.0.6"));
    roomSettings.tcpPort = 0;
    roomSettings.discoveryPort = 0;
    RoomEmulator room(roomSettings);
    ClientSessions meetings(clientOptions, roomSettings.name, 0, {});
    // QPointer becomes null if the room's socket is deleted.
    QPointer<QTcpSocket> control; // the room's end of the meeting's channel
    room.setConnectionHandler(ConnectionTypes::client,
                              [&control, sessions = meetings.handler()](const OpenedConnection& connection) {
                                  control = connection.socket;
                                  sessions(connection);
                              });
    auto dialogs = std::make_shared<RecordingDialogs::State>();
    Fixture f(settings(), [&dialogs](UiMainWindowAdvanced::Platform& platform) {
        platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
    });
    // The room drops the meeting's channel as the transfer opens, and takes the transfer only once
    // the toolbar has ended the meeting: the transfer is then still waiting for the room.
    FileTransferService files(fileOptions, clientOptions.extensions);
    connect(&meetings, &ClientSessions::fileAccepted, &files, &FileTransferService::expect);
    bool endedDuringTransfer = false;
    // The call waits for the entry window's Show, the sign that the toolbar has ended the meeting.
    ShownCall takeOnceEnded(f.entry);
    room.setConnectionHandler(
        ConnectionTypes::fileTransfer, [&, takeFile = files.handler()](const OpenedConnection& connection) {
            QVERIFY(control);
            // It is hidden first so that the next Show is a new one.
            f.entry.hide();
            // The transfer is taken only if its socket still exists when the call runs.
            takeOnceEnded.set([&, takeFile, connection, socket = QPointer<QTcpSocket>(connection.socket)] {
                // True when the toolbar window is already hidden, so the transfer opened before
                // the meeting ended and is taken after.
                endedDuringTransfer = !f.window->isVisible();
                if (socket)
                    takeFile(connection);
            });
            // Dropping the meeting's channel while the transfer waits is what makes the toolbar
            // end the meeting.
            control->abort();
        });
    QList<Received> got;
    connect(&files, &FileTransferService::fileReceived, this,
            [&got](const QString& name, qint64 bytes, qint64, const QByteArray& sha256, bool whole) {
                got.append({name, bytes, sha256, whole});
            });
    QVERIFY2(room.start(), qPrintable(room.errorString()));

    joinRoom(f, roomSettings, room);
    QTRY_COMPARE(f.window->meetingState().acceptedExtensions(), clientOptions.extensions);

    QTemporaryDir sent;
    QByteArray content(3 * 1024 * 1024, '\0');
    QRandomGenerator generator(7);
    for (int j = 0; j < content.size(); ++j)
        content[j] = char(generator.bounded(256));
    QFile file(sent.path() + QStringLiteral("/kept.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(f.window.get())->event(&drop);

    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 30000);
    // Shows that the file arrived whole across the meeting's end, not before it.
    QVERIFY(endedDuringTransfer);
    QCOMPARE(got[0].name, QStringLiteral("kept.txt"));
    QVERIFY(got[0].complete);
    QCOMPARE(got[0].bytes, qint64(content.size()));
    QCOMPARE(got[0].sha256, QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    // No message means the toolbar did not report the transfer as failed.
    QCOMPARE(dialogs->messages, QStringList());
}

// A full application, not a GUI-less one, because the toolbar and its dialogs are widgets.
QTEST_MAIN(TestFilesAtRoom)
#include "tst_filesatroom.moc"
