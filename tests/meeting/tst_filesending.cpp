// Files, links and screenshots from the meeting toolbar, against a raw room on loopback whose
// file transfer connections the test serves by hand: the two queues, drops and drags, the file
// dialog, room screenshots and local screenshots, and the failures the user is told about.
#include "meeting/FileSendRules.h"
#include "meeting/FileTransferMessages.h"
#include "meeting/MeetingPayloads.h"

#include "ToolbarFileFakes.h"
#include "ToolbarFixture.h"
#include "support/UnprivilegedFileAccess.h"
#include "support/VirtualClock.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

using Type = MeetingMessageType;
using SendFileType = UiMainWindowAdvanced::SendFileType;

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9));

// What the toolbar is given, made before the toolbar.
struct FileFakes
{
    // Shared with the RecordingDialogs the toolbar owns, so the test can still read it afterwards.
    // "asked" records each dialog opened as "kind|title|folder|filter", and "messages" records
    // each message shown as "title|text". The test sets "openAnswer" and "saveAnswer" beforehand;
    // when a test leaves them unset, nothing is chosen or the save is cancelled.
    std::shared_ptr<RecordingDialogs::State> dialogs = std::make_shared<RecordingDialogs::State>();
    // A pointer, so a test can move the time after the toolbar exists. platform.now captures a
    // copy of the pointer and reads through it at every call, so names built later use the new
    // time.
    std::shared_ptr<QDateTime> clock = std::make_shared<QDateTime>(kStart);
    // The transfers' time limits count only when a test calls setMs. For example, adding 30000 ms
    // gives up an open try, and setting a moment 60000 ms after an announcement gives up its
    // unanswered acceptance.
    const std::shared_ptr<VirtualClock> time =
        std::make_shared<VirtualClock>(); // of the transfers' limits and the wait for an acceptance
    // The folder where the tests create their files. QTemporaryDir removes it when the fixture is
    // destroyed.
    QTemporaryDir files;
};

// A toolbar whose dialogs, screen grab and clock the test holds.
struct FileFixture : FileFakes, Fixture
{
    // FileFakes is listed first among the bases, so its members are built before Fixture. That is
    // why the lambda Fixture calls during its own construction can already use dialogs, clock and
    // time.
    FileFixture()
        : Fixture(settings(), [this](UiMainWindowAdvanced::Platform& platform) {
              platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
              platform.now = [clock = clock] { return *clock; };
              // A picture of the screen the fake facade names; none of any other.
              platform.grabScreen = [](const QString& name) {
                  QImage picture(8, 6, QImage::Format_RGB32);
                  picture.fill(Qt::darkCyan);
                  return name == QLatin1String("screen-0") ? picture : QImage();
              };
              platform.transferLimits.clock = time;
          })
    {
    }

    // Joins and waits until the room's extensions are known.
    bool joinWithExtensions(const QStringList& extensions)
    {
        // A failed join returns false, so the caller's QVERIFY reports it.
        if (!join())
            return false;
        // The extension list travels as a JSON array in the AcceptedFileExtensions body.
        room.sendBody(MeetingMessages::body(Type::AcceptedFileExtensions,
                                            QJsonDocument(QJsonArray::fromStringList(extensions)).toJson()));
        // The message is handled asynchronously, so this polls for up to 5000 ms until the
        // toolbar's list equals the one sent, element for element.
        return QTest::qWaitFor([&] { return window->meetingState().acceptedExtensions() == extensions; },
                               5000);
    }

    // Writes a file of the given size into the test folder and returns its path, or an empty
    // string when the file cannot be opened.
    QString makeFile(const QString& name, int bytes)
    {
        const QString path = files.path() + '/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray content(bytes, '\0');
        // The bytes follow i*7+3 and wrap modulo 256, so the content is not all zeros. For
        // example, i=40 gives 283, which is stored as 27.
        for (int i = 0; i < bytes; ++i)
            content[i] = char(i * 7 + 3);
        file.write(content);
        return path;
    }

    // The client's next body as "type name" (6 and 19 carry a file name), "type" otherwise; read
    // with the test's events running, as the ends of transfers are posted calls.
    QString next()
    {
        // Events are processed between reads of 10 ms each, so posted ends of transfers can send
        // their next announcement. The loop stops at the first body or after 5000 ms.
        QByteArray body;
        QDeadlineTimer deadline(5000);
        while (body.isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            body = room.readBody(10);
        }
        // No body, or no type that can be read, gives type 0, so a silent client reads as "0".
        const qint32 type = MeetingPayloads::messageType(body).value_or(0);
        // The JSON starts after the 4 bytes the type takes. For example, a 6 whose JSON holds
        // "file_name":"a.pdf" gives "6 a.pdf", and a name change with no file name gives "17".
        const QString name = QJsonDocument::fromJson(body.mid(4)).object().value("file_name").toString();
        return name.isEmpty() ? QString::number(type) : QStringLiteral("%1 %2").arg(type).arg(name);
    }

    // Sends FileRequestAccepted with the transfer id in little-endian order right after the type.
    // For example, 41 becomes the bytes 29 00 00 00 at offset 4.
    void accept(qint32 transferId)
    {
        QByteArray body = MeetingMessages::body(Type::FileRequestAccepted, QByteArray(4, '\0'));
        qToLittleEndian<qint32>(transferId, body.data() + 4);
        room.sendBody(body);
    }

    // Takes the transfer connection up to its acknowledged opening; null when it did not come.
    std::unique_ptr<RawConnection> openTransfer(quint32 transferId)
    {
        // Waits up to 5000 ms for the client's next connection. Its first body must be exactly the
        // opening for this id, so an opening for another transfer also yields null. "OK" is the
        // acknowledgement that lets the client send the size and the data.
        auto connection = room.acceptConnection(5000);
        if (!connection || connection->readBody() != FileTransferMessages::opening(transferId).toUtf8())
            return nullptr;
        connection->sendBody("OK");
        return connection;
    }

    // Reads the size and data of a transfer and acknowledges the whole; the bytes received.
    static QByteArray finishTransfer(RawConnection& connection)
    {
        // The size body has 8 bytes: an int32 that must be 1, then the announced length as an
        // int32. Failures return short strings rather than failing the test. "no size" and "no
        // data" are 7 bytes long, unlike every size the tests compare, so a size comparison shows
        // them.
        const QByteArray size = connection.readBody();
        if (size.size() != 8 || qFromLittleEndian<qint32>(size.constData()) != 1)
            return "no size";
        const qint32 announced = qFromLittleEndian<qint32>(size.constData() + 4);
        QByteArray received;
        // Each data body loses its 4-byte prefix. Frames are read until their sum reaches the
        // announced length, and at least one frame is read even for an empty file. A gap of 5000
        // ms without a frame ends the loop with "no data".
        do {
            const QByteArray data = connection.readBody(5000, false);
            if (!connection.gotFrame())
                return "no data";
            received += data.mid(4);
        } while (received.size() < announced);
        // The client sees the whole transfer acknowledged only after every byte has arrived.
        connection.sendBody("OK");
        return received;
    }

    // Builds a copy drop at (10, 10) with the URLs in its mime data and hands it straight to the
    // window.
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        deliver(&event);
    }
    // A QEvent starts out accepted. Clearing the flag first means only the window's handler can
    // make the result true.
    bool dragAccepted(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Without this, a handler that ignores the drag would still read as accepted.
        event.setAccepted(false);
        deliver(&event);
        return event.isAccepted();
    }
    // Straight to the window: the application routes drops only within a running drag.
    void deliver(QEvent* event) { static_cast<QObject*>(window.get())->event(event); }
    // Whether the "LoaderImage" control is shown, as the fixture's shown() reports it.
    bool loaderShown() const { return shown("LoaderImage"); }
    // Nothing was sent since the last read, told with a name change (17) as the marker: the
    // fixture's own marker is a capture request, which these tests look for.
    bool sentNoCaptureRequest()
    {
        // Any body the client sent since the last read arrives before this name change, so next()
        // would return that body instead of "17" and the check fails.
        window->meeting().sendNewName("marker");
        return next() == QLatin1String("17");
    }
};

// The names of kStart's link file and local screenshot.
const QString kLinkName = QStringLiteral("url_20240305_140709.url");
// The words after the time are the untranslated source text, because no catalogue is installed.
// With the English catalogue the same moment gives "... screenshot.png", as
// namesOfWrittenFiles_data shows.
const QString kCaptureName = QStringLiteral("20240305_140709 localCaptureToPlivora.filename.suffix.png");

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name without it.
class TestFileSending : public QObject
{
    Q_OBJECT

private slots:
    void twoDroppedFilesGoOneAfterTheOther();
    void drops_data();
    void drops();
    void linkFiles();
    void namesOfWrittenFiles_data();
    void namesOfWrittenFiles();
    void dialogFilter_data();
    void dialogFilter();
    void dialogFilesDuringCaptureTransfer();
    void fileOf2GiBIsRefused();
    void failedTransferIsReportedAndTheNextGoes();
    void capturesNotAllowed_data();
    void capturesNotAllowed();
    void roomScreenshotSaveProposals();
    void roomScreenshotCancelWritesNothing();
    void roomScreenshotUnwritableIsReported();
    void roomScreenshotOneRequestAtATime_data();
    void roomScreenshotOneRequestAtATime();
    void roomScreenshotAnswersWithoutRequestOpenNothing();
    void refusalDuringTransferHidesLoader();
    void localScreenshotsDuringTransfer();
    void localScreenshotWithoutMatchingScreen();
    void acceptanceThatAnswersNoAnnouncementIsIgnored();
    void dropsAreBounded_data();
    void dropsAreBounded();
    void droppedFileThatCannotBeRead_data();
    void droppedFileThatCannotBeRead();
    void unansweredAnnouncementIsGivenUpAfterSixtySeconds_data();
    void unansweredAnnouncementIsGivenUpAfterSixtySeconds();
    void neverAnsweredAnnouncementCostsOneMoreItem();
    void transferOfEndedMeetingGoesOn_data();
    void transferOfEndedMeetingGoesOn();
    void destructorWaitsForRunningTransfers();
};

void TestFileSending::twoDroppedFilesGoOneAfterTheOther()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    // The two sizes differ, so the sizes checked at the end show which transfer carried which
    // file.
    const QString a = f.makeFile("a.pdf", 70000), b = f.makeFile("b.pdf", 10);
    f.drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    QVERIFY(f.loaderShown());
    QVERIFY(f.sentNothing()); // the second waits for the first's end
    // The ids are chosen by the test. openTransfer checks that the client opens its connection
    // with the same id it was accepted with.
    f.accept(41);
    auto first = f.openTransfer(41);
    QVERIFY(first);
    QVERIFY(f.sentNothing()); // still sending
    QCOMPARE(FileFixture::finishTransfer(*first).size(), 70000);
    QCOMPARE(f.next(), QString("6 b.pdf"));
    f.accept(42);
    auto second = f.openTransfer(42);
    QVERIFY(second);
    QCOMPARE(FileFixture::finishTransfer(*second).size(), 10);
    // The loader hides only after the second transfer's posted end has been processed, so this
    // polls.
    QTRY_VERIFY(!f.loaderShown());
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    // Nothing went wrong, so no message was shown to the user.
    QCOMPARE(f.dialogs->messages, QStringList());
}

void TestFileSending::drops_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("dropped"); // "file:NAME" in the test's folder, or a URL
    QTest::addColumn<bool>("dragAccepted");
    QTest::addColumn<QStringList>("sent"); // the client's bodies, in order

    // A link is written to a link file named from the clock. At kStart, every link row expects
    // kLinkName.
    const QString link = kLinkName;
    QTest::newRow("PDF with pdf in the list")
        << QStringList{"pdf"} << QStringList{"file:Report.PDF"} << true << QStringList{"6 Report.PDF"};
    // With no accepted extensions, every file is refused with a 19, but links still go out as
    // announced link files.
    QTest::newRow("empty list: files refused, links sent")
        << QStringList{} << QStringList{"file:a.pdf", "https://example.org/x"} << true
        << QStringList{"19 a.pdf", "6 " + link};
    QTest::newRow("HTTPS in capitals is a link")
        << QStringList{"pdf"} << QStringList{"HTTPS://EXAMPLE.ORG/"} << true << QStringList{"6 " + link};
    // An ftp URL is neither a local file nor a link, so the drag is refused.
    QTest::newRow("ftp ignored") << QStringList{"pdf"} << QStringList{"ftp://example.org/a.pdf"} << false
                                 << QStringList{};
    QTest::newRow("only unaccepted files: no drag")
        << QStringList{"pdf"} << QStringList{"file:b.exe", "file:c.doc"} << false << QStringList{};
    // The refusals go out before the one announcement, even though the accepted file lies between
    // the refused ones in the drop.
    QTest::newRow("mixed: a 19 for each unaccepted one")
        << QStringList{"pdf"} << QStringList{"file:b.exe", "file:a.pdf", "file:c.doc"} << true
        << QStringList{"19 b.exe", "19 c.doc", "6 a.pdf"};
}

void TestFileSending::drops()
{
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, dropped);
    QFETCH(bool, dragAccepted);
    QFETCH(QStringList, sent);

    FileFixture f;
    QVERIFY(f.joinWithExtensions(extensions));
    QList<QUrl> urls;
    for (const QString& item : dropped)
        urls << (item.startsWith("file:") ? QUrl::fromLocalFile(f.makeFile(item.mid(5), 3)) : QUrl(item));
    QCOMPARE(f.dragAccepted(urls), dragAccepted);
    if (!dragAccepted)
        return; // no drop can follow
    f.drop(urls);
    for (const QString& body : sent)
        QCOMPARE(f.next(), body);
    // No body beyond the expected ones follows, for example no second announcement while the first
    // waits for its acceptance.
    QVERIFY(f.sentNothing());
}

void TestFileSending::linkFiles()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    // Upper-case scheme and a non-ASCII query. The file is compared with QUrl(first).toString(),
    // so what is written is the URL as QUrl gives it back, not the raw text.
    const QString first = "HTTPS://example.org/a?b=ç";
    const QString second = "http://example.org/second";
    f.drop({QUrl(first)});
    f.drop({QUrl(second)}); // the same second
    const QString folder = f.window->temporaryFolder();
    // Both drops fall in the same clock second, so the second link file gets the suffix _2.
    const QString secondName = QStringLiteral("url_20240305_140709_2.url");
    // Both files wait in the file queue, in drop order, inside the toolbar's temporary folder.
    QCOMPARE(f.window->fileTransfers().fileQueue,
             QStringList({folder + '/' + kLinkName, folder + '/' + secondName}));
    for (const auto& [path, link] :
         {std::pair{kLinkName, QUrl(first).toString()}, std::pair{secondName, QUrl(second).toString()}}) {
        QFile file(folder + '/' + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each link file is an "[InternetShortcut]" section with one URL line, and each line ends
        // in "\n".
        QCOMPARE(file.readAll(), "[InternetShortcut]\nURL=" + link.toUtf8() + "\n");
    }
}

void TestFileSending::namesOfWrittenFiles_data()
{
    QTest::addColumn<QString>("kind"); // "link" dropped or local "screenshot" taken, at each time
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<bool>("english");      // the English catalogue is installed
    QTest::addColumn<QStringList>("names"); // the files queued, in order

    // Links are named url_ followed by the date and time as yyyyMMdd_HHmmss, with .url at the end.
    QTest::newRow("link") << "link" << QStringList{"2024-03-05T14:07:09"} << false
                          << QStringList{"url_20240305_140709.url"};
    QTest::newRow("link: hours past noon, last second of the year")
        << "link" << QStringList{"2024-12-31T23:59:59"} << false << QStringList{"url_20241231_235959.url"};
    QTest::newRow("link: single digits have a leading zero")
        << "link" << QStringList{"2025-01-02T03:04:05"} << false << QStringList{"url_20250102_030405.url"};
    // The first link in a second has no number. Later links in the same second get _2, _3 and so
    // on, while the clock stays put.
    QTest::newRow("links in one second: numbered from the second on")
        << "link" << QStringList{"2024-03-05T14:07:09", "2024-03-05T14:07:09", "2024-03-05T14:07:09"} << false
        << QStringList{"url_20240305_140709.url", "url_20240305_140709_2.url", "url_20240305_140709_3.url"};
    QTest::newRow("links in two seconds: no number")
        << "link" << QStringList{"2024-03-05T14:07:09", "2024-03-05T14:07:10"} << false
        << QStringList{"url_20240305_140709.url", "url_20240305_140710.url"};
    QTest::newRow("screenshot") << "screenshot" << QStringList{"2024-03-05T14:07:09"} << false
                                << QStringList{"20240305_140709 localCaptureToPlivora.filename.suffix.png"};
    QTest::newRow("screenshot, in English") << "screenshot" << QStringList{"2025-01-02T03:04:05"} << true
                                            << QStringList{"20250102_030405 screenshot.png"};
    QTest::newRow("screenshot: hours past noon") << "screenshot" << QStringList{"2024-12-31T23:59:59"} << true
                                                 << QStringList{"20241231_235959 screenshot.png"};
    // A second local screenshot in the same second is not taken, so only one name is queued and
    // one file written.
    QTest::newRow("screenshots in one second: the second is not taken")
        << "screenshot" << QStringList{"2024-03-05T14:07:09", "2024-03-05T14:07:09"} << true
        << QStringList{"20240305_140709 screenshot.png"};
}

void TestFileSending::namesOfWrittenFiles()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, times);
    QFETCH(bool, english);
    QFETCH(QStringList, names);
    // The catalogue is loaded in every row, so a missing catalogue fails each row. It is installed
    // only for the English rows.
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    if (english)
        QCoreApplication::installTranslator(&catalogue);
    // The guard also runs when a QVERIFY or QCOMPARE returns early, so later tests start without
    // the translator. Removing a translator that was never installed returns false and changes
    // nothing.
    auto removeTranslator = qScopeGuard([&catalogue] { QCoreApplication::removeTranslator(&catalogue); });
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    for (const QString& time : times) {
        *f.clock = QDateTime::fromString(time, Qt::ISODate);
        if (kind == "link")
            f.drop({QUrl("https://example.org/")});
        else
            f.window->sltDoGrabCapture();
    }
    // Links join the file queue and local screenshots join the capture queue, so each kind is
    // checked in its own queue.
    const QStringList& queue =
        kind == "link" ? f.window->fileTransfers().fileQueue : f.window->fileTransfers().captureQueue;
    QStringList queued;
    for (const QString& path : queue) {
        // Every queued path lies directly in the toolbar's temporary folder.
        QCOMPARE(QFileInfo(path).absolutePath(), f.window->temporaryFolder());
        queued << QFileInfo(path).fileName();
    }
    QCOMPARE(queued, names);
    // The folder, listed by name, holds exactly the queued files, so a screenshot that was not
    // taken left no file behind.
    QCOMPARE(QDir(f.window->temporaryFolder()).entryList(QDir::Files, QDir::Name), names);
}

void TestFileSending::dialogFilter_data()
{
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("filter");
    // The filter is the untranslated title key followed by the patterns in brackets, for example "
    // (*.jpg *.png)". With no extensions, only the key and a space remain.
    QTest::newRow("jpg and png") << QStringList{"jpg", "png"} << "sendFile.dialog.filter (*.jpg *.png)";
    QTest::newRow("none") << QStringList{} << "sendFile.dialog.filter ";
}

void TestFileSending::dialogFilter()
{
    QFETCH(QStringList, extensions);
    QFETCH(QString, filter);
    FileFixture f;
    QVERIFY(f.joinWithExtensions(extensions));
    f.window->stlButtonUploadExplorerClicked();
    // The dialog is expected to open in the first documents location, in cleaned form.
    const QString documents =
        QDir::cleanPath(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0));
    // Exactly one open dialog, recorded as "open|title|folder|filter".
    QCOMPARE(f.dialogs->asked, QStringList{"open|sendFile.dialog.title|" + documents + '|' + filter});
    // openAnswer was not set, so the dialog chose nothing and no announcement follows.
    QVERIFY(f.sentNothing()); // nothing chosen
}

void TestFileSending::dialogFilesDuringCaptureTransfer()
{
    FileFixture f;
    // The local screenshot's transfer 1 stays open while the three chosen files are announced,
    // accepted and sent one after another as 2, 3 and 4.
    QVERIFY(f.joinWithExtensions({"txt"}));
    f.window->sltDoGrabCapture();
    QCOMPARE(f.next(), "6 " + kCaptureName);
    f.accept(1);
    auto captureTransfer = f.openTransfer(1);
    QVERIFY(captureTransfer);

    f.dialogs->openAnswer =
        QStringList{f.makeFile("one.txt", 5), f.makeFile("two.txt", 6), f.makeFile("three.txt", 7)};
    f.window->stlButtonUploadExplorerClicked();
    int id = 2;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        QCOMPARE(f.next(), QString("6 ") + name);
        // Between an announcement and its acceptance the client sends nothing else: the next file
        // waits for this one's acceptance.
        QVERIFY(f.sentNothing());
        f.accept(id);
        auto transfer = f.openTransfer(id++);
        QVERIFY(transfer);
        QVERIFY(!FileFixture::finishTransfer(*transfer).isEmpty());
    }
    // The screenshot transfer is still unacknowledged, so the flag and the loader stay up after
    // the three files.
    QVERIFY(f.window->fileTransfers().captureInFlight);
    QVERIFY(f.loaderShown());
    // Only after this screenshot transfer ends does the loader hide and the flag clear, which the
    // two polls below check.
    QVERIFY(FileFixture::finishTransfer(*captureTransfer).startsWith("\x89PNG"));
    QTRY_VERIFY(!f.loaderShown());
    QVERIFY(!f.window->fileTransfers().captureInFlight);
}

void TestFileSending::fileOf2GiBIsRefused()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"iso"}));
    QFile big(f.files.path() + "/big.iso");
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 2^31 is 2147483648 bytes, one more than the largest qint32. finishTransfer reads announced
    // sizes as a qint32.
    QVERIFY(big.resize(qint64(1) << 31)); // sparse: nothing is written
    big.close();
    f.drop({QUrl::fromLocalFile(big.fileName())});
    // The user is told before anything is queued or sent.
    QCOMPARE(f.dialogs->messages, QStringList{"sendFile.error.tooLarge.title|sendFile.error.tooLarge.text"});
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    QVERIFY(f.sentNothing());
}

void TestFileSending::failedTransferIsReportedAndTheNextGoes()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    // Installed so that the recorded message can be compared in English. It is removed before the
    // comparison, since the message was recorded while it was installed.
    QCoreApplication::installTranslator(&english);
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    f.drop(
        {QUrl::fromLocalFile(f.makeFile("lost.pdf", 10)), QUrl::fromLocalFile(f.makeFile("kept.pdf", 10))});
    QCOMPARE(f.next(), QString("6 lost.pdf"));
    f.accept(7);
    // The room takes each of the three tries and never acknowledges the opening.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto connection = f.room.acceptConnection(5000);
        QVERIFY2(connection, "a try");
        // The client's opening body arrives on each try, but the test never answers "OK".
        QVERIFY(!connection->readBody().isEmpty());
        QVERIFY(f.time->seen());
        // 30000 ms more of virtual time gives up the open try. After the third try the file is
        // reported and the next one announced.
        f.time->setMs(f.time->ms() + 30000);
    }
    // kept.pdf is announced only after lost.pdf has been given up.
    QCOMPARE(f.next(), QString("6 kept.pdf"));
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(f.dialogs->messages, QStringList{"File not sent|lost.pdf did not reach the room."});
    f.accept(8);
    auto transfer = f.openTransfer(8);
    QVERIFY(transfer);
    QCOMPARE(FileFixture::finishTransfer(*transfer).size(), 10);
    QTRY_VERIFY(!f.loaderShown());
    // kept.pdf arrived whole, so the single message is still the one about lost.pdf.
    QCOMPARE(f.dialogs->messages.size(), 1);
}

void TestFileSending::capturesNotAllowed_data()
{
    // Image 1 is the button's first picture and 2 its second. The picture follows the setting: 1
    // with no settings or when allowed, 2 when not allowed.
    QTest::addColumn<QVariant>("allowed"); // the room's "allowDistantScreenshot"; none: no settings
    QTest::addColumn<int>("otherImage");   // a picture put on the button afterwards; 0: none
    QTest::addColumn<int>("image");        // of the button, before the click
    QTest::addColumn<bool>("requested");

    QTest::newRow("no settings yet: allowed") << QVariant() << 0 << 1 << true;
    QTest::newRow("not allowed") << QVariant(false) << 0 << 2 << false;
    QTest::newRow("allowed") << QVariant(true) << 0 << 1 << true;
    // What the room said counts, not the picture the button happens to show.
    QTest::newRow("allowed, the button showing its second picture") << QVariant(true) << 2 << 2 << true;
    QTest::newRow("not allowed, the button showing its first picture") << QVariant(false) << 1 << 1 << false;
}

void TestFileSending::capturesNotAllowed()
{
    QFETCH(QVariant, allowed);
    QFETCH(int, otherImage);
    QFETCH(int, image);
    QFETCH(bool, requested);
    FileFixture f;
    QVERIFY(f.join());
    if (allowed.isValid()) {
        // ServerSettings carries the allowDistantScreenshot flag along with the room's name.
        f.room.sendBody(MeetingMessages::jsonBody(
            Type::ServerSettings,
            {{"version", "1"}, {"device_name", "Salle A"}, {"allowDistantScreenshot", allowed.toBool()}}));
        // The new title shows that the settings body has been handled, so the flag can be read
        // directly afterwards.
        QTRY_COMPARE(f.window->getControl<QLabel>("Title")->text(), QString("Salle A"));
        QCOMPARE(f.window->meetingState().screenshotsAllowed.load(), allowed.toBool());
    }
    UiCustomButton* button = f.button("ButtonCapture");
    // Forces a picture that does not match the setting, to show that the click goes by the setting
    // and not by the picture.
    if (otherImage)
        button->setCurrentImage(otherImage == 1 ? button->getImage1() : button->getImage2());
    QCOMPARE(f.imageOf("ButtonCapture"), image);
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.loaderShown(), requested);
    QCOMPARE(f.window->isCaptureRequestPending(), requested);
    // An allowed click sends one capture request, a 10.
    if (requested)
        QCOMPARE(f.next(), QString("10"));
    // In every row no further capture request follows the click.
    QVERIFY(f.sentNoCaptureRequest());
}

void TestFileSending::roomScreenshotSaveProposals()
{
    FileFixture f;
    QVERIFY(f.join());
    // The bytes the room sends as its screenshot. The save must write them unchanged.
    const QString picture = "\x89PNG picture bytes";
    // The name proposed at kStart, untranslated.
    const QString name = "20240305 capture.filename.suffix.png";
    const QString folder = f.files.path() + "/shots";
    QVERIFY(QDir().mkpath(folder));

    // The first save goes into a new "shots" folder. The second proposal should then start from
    // that folder.
    f.dialogs->saveAnswer = folder + "/first.png";
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    QVERIFY(f.loaderShown());
    f.room.sendBody(MeetingMessages::body(Type::CaptureData, picture.toLatin1()));
    QTRY_COMPARE(f.dialogs->asked.size(), 1);
    // Before any save there is no remembered folder, so the proposal is "/" followed by the name.
    QCOMPARE(f.dialogs->asked.last(), "save|capture.save.title|/" + name + "|capture.save.filter");
    // The loader hides as soon as the picture arrives, before the save dialog is answered.
    QVERIFY(!f.loaderShown());
    // Written by a worker, so that a large picture does not hold the toolbar.
    const auto firstContent = [&folder] {
        QFile first(folder + "/first.png");
        return first.open(QIODevice::ReadOnly) ? first.readAll() : QByteArray();
    };
    // The file appears only once the worker has written it, so this polls.
    QTRY_COMPARE(firstContent(), picture.toLatin1());

    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    f.room.sendBody(MeetingMessages::body(Type::CaptureData, picture.toLatin1()));
    QTRY_COMPARE(f.dialogs->asked.size(), 2);
    // The second proposal uses the folder of the first save.
    QCOMPARE(f.dialogs->asked.last(),
             "save|capture.save.title|" + folder + '/' + name + "|capture.save.filter");
    QCOMPARE(f.dialogs->messages, QStringList());
}

void TestFileSending::roomScreenshotCancelWritesNothing()
{
    FileFixture f;
    QVERIFY(f.join());
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    // saveAnswer is not set, so the save dialog is cancelled.
    f.room.sendBody(MeetingMessages::body(Type::CaptureData, "png"));
    QTRY_COMPARE(f.dialogs->asked.size(), 1);
    // The cancel releases the request and remembers no folder.
    QVERIFY(!f.window->isCaptureRequestPending());
    QCOMPARE(f.window->lastCaptureFolder(), QString());
    // Nothing was written anywhere in the test folder.
    QCOMPARE(QDir(f.files.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    f.window->stlButtonCaptureClicked(); // released: asks again
    QCOMPARE(f.next(), QString("10"));
}

void TestFileSending::roomScreenshotUnwritableIsReported()
{
    FileFixture f;
    QVERIFY(f.join());
    // The folder does not exist, so writing fails. The failure is reported as a write error once
    // the worker has tried.
    f.dialogs->saveAnswer = f.files.path() + "/no such folder/shot.png";
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    f.room.sendBody(MeetingMessages::body(Type::CaptureData, "png"));
    QTRY_COMPARE(f.dialogs->messages.size(), 1);
    QCOMPARE(f.dialogs->messages.first(), QString("capture.error.write.title|capture.error.write.text"));
}

void TestFileSending::roomScreenshotOneRequestAtATime_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << int(Type::CaptureRefused)
                             << "capture.error.refused.title|capture.error.refused.text";
    QTest::newRow("error") << int(Type::CaptureError)
                           << "capture.error.generic.title|capture.error.generic.text";
    // A screenshot that is saved releases the request as well, without a message.
    QTest::newRow("saved") << int(Type::CaptureData) << "";
}

void TestFileSending::roomScreenshotOneRequestAtATime()
{
    QFETCH(int, answer);
    QFETCH(QString, message);
    FileFixture f;
    QVERIFY(f.join());
    f.dialogs->saveAnswer = f.files.path() + "/shot.png";
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    f.window->stlButtonCaptureClicked(); // unanswered: ignored
    QVERIFY(f.sentNoCaptureRequest());
    // The answer's type comes from the row as an int and is cast back to the message type.
    f.room.sendBody(MeetingMessages::body(Type(answer), "png"));
    QTRY_VERIFY(!f.window->isCaptureRequestPending());
    QVERIFY(!f.loaderShown());
    // Only a refusal or an error is told to the user.
    QCOMPARE(f.dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // After any of the three answers, a new click sends a new request.
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
}

// Screenshot answers that reach the toolbar without its request (a room's own doing) open nothing.
void TestFileSending::roomScreenshotAnswersWithoutRequestOpenNothing()
{
    FileFixture f;
    QVERIFY(f.join());
    // Calls the three answer slots directly while no request is pending, as if the room had sent
    // them on its own.
    f.window->sltCaptureDone(QVariant(QByteArray("png")));
    f.window->sltCaptureRefused();
    f.window->sltCaptureGenericError();
    QCOMPARE(f.dialogs->asked, QStringList());
    QCOMPARE(f.dialogs->messages, QStringList());
}

void TestFileSending::refusalDuringTransferHidesLoader()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    // A file transfer is open, and acknowledged, when the screenshot request is refused.
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 100))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    f.accept(3);
    auto transfer = f.openTransfer(3);
    QVERIFY(transfer);
    f.window->stlButtonCaptureClicked();
    QCOMPARE(f.next(), QString("10"));
    f.room.sendBody(MeetingMessages::body(Type::CaptureRefused));
    QTRY_COMPARE(f.dialogs->messages.size(), 1);
    // The refusal hides the loader even though a file transfer is still running.
    QVERIFY(!f.loaderShown());
    // The refusal leaves the transfer counted and running, and it ends normally below.
    QCOMPARE(f.window->fileTransfers().transfersInProgress.load(), 1);
    QCOMPARE(FileFixture::finishTransfer(*transfer).size(), 100);
    QTRY_COMPARE(f.window->fileTransfers().transfersInProgress.load(), 0);
    QCOMPARE(f.dialogs->messages.size(), 1); // the transfer itself went well
}

void TestFileSending::localScreenshotsDuringTransfer()
{
    FileFixture f;
    QVERIFY(f.join());
    f.window->stlButtonUploadCaptureClicked(); // hides, then grabs 100 ms later
    QVERIFY(f.window->isHidden());
    // Polls past the 100 ms delay until the screenshot is queued, and the window is shown again.
    QTRY_COMPARE(f.window->fileTransfers().captureQueue.size(), 1);
    QVERIFY(f.window->isVisible());
    const QString first = f.window->fileTransfers().captureQueue.first();
    QCOMPARE(f.next(), "6 " + QFileInfo(first).fileName());
    f.accept(9);
    auto transfer = f.openTransfer(9);
    QVERIFY(transfer);
    QStringList taken{first};
    for (int i = 1; i <= 2; ++i) {
        *f.clock = kStart.addSecs(i);
        f.window->sltDoGrabCapture();
        taken << f.window->fileTransfers().captureQueue.last();
    }
    // Only the first, in flight, and the third are left: the third replaced the second, which was
    // still waiting.
    QCOMPARE(f.window->fileTransfers().captureQueue, QStringList({taken[0], taken[2]}));
    // Each of the three grabs called the facade with screen 0 once.
    QCOMPARE(f.facade->calls.count("setStreamedScreen(0)"), 3);
    QVERIFY(f.sentNothing());
    // The kept file exists and holds the fake 8 by 6 grab.
    QImage saved(taken[2]);
    QCOMPARE(saved.size(), QSize(8, 6));
    QVERIFY(FileFixture::finishTransfer(*transfer).startsWith("\x89PNG"));
    // The third screenshot is announced only once the first transfer has been acknowledged.
    QCOMPARE(f.next(), "6 " + QFileInfo(taken[2]).fileName());
}

void TestFileSending::localScreenshotWithoutMatchingScreen()
{
    FileFixture f;
    QVERIFY(f.join());
    // The facade now names a screen grabScreen has no picture for, so the grab yields a null
    // image.
    f.facade->grabbedScreenName = "HDMI-9";
    f.window->hide();
    f.window->sltDoGrabCapture();
    // The window is shown again even though the grab produced nothing.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->fileTransfers().captureQueue.isEmpty());
    QCOMPARE(QDir(f.window->temporaryFolder()).entryList(QDir::Files), QStringList());
    QVERIFY(f.sentNothing());
}

void TestFileSending::acceptanceThatAnswersNoAnnouncementIsIgnored()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 10)), QUrl::fromLocalFile(f.makeFile("b.pdf", 10))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    f.accept(5);
    auto transfer = f.openTransfer(5);
    QVERIFY(transfer);
    // a.pdf is being sent and b.pdf waits for its end: a 7 now answers nothing.
    f.accept(6);
    QVERIFY2(!f.room.acceptConnection(300), "the front item sent a second time");
    // The a.pdf in flight at the front and the waiting b.pdf both stay queued.
    QCOMPARE(f.window->fileTransfers().fileQueue.size(), 2);
    QCOMPARE(FileFixture::finishTransfer(*transfer).size(), 10);
    QCOMPARE(f.next(), QString("6 b.pdf"));
    QCOMPARE(f.dialogs->messages, QStringList());
}

void TestFileSending::dropsAreBounded_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("dragAccepted");
    QTest::addColumn<QString>("plan"); // the kinds of the planned items, in order, counted
    QTest::addColumn<QString>("link"); // the link planned, if any
    const QString base("http://example.org/");
    QList<QUrl> refusedThenAccepted;
    // 256 refused .exe files, then one accepted .pdf as the 257th URL.
    for (int i = 0; i < 256; ++i)
        refusedThenAccepted << QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.exe").arg(i));
    refusedThenAccepted << QUrl::fromLocalFile("/tmp/late.pdf");
    // Only the first 256 URLs are looked at, so the pdf is never seen and the drag is refused.
    QTest::newRow("257th URL not looked at") << refusedThenAccepted << false << "256 refused" << QString();
    // Without the first .exe, the pdf is the 256th URL and is looked at: 255 refusals and one
    // file.
    QTest::newRow("256th URL looked at")
        << refusedThenAccepted.mid(1) << true << "255 refused, 1 file" << QString();
    const QString longest = base + QString(8192 - base.size(), 'a');
    QTest::newRow("link of 8192 characters") << QList<QUrl>{QUrl(longest)} << true << "1 link" << longest;
    // The 8193-character link is skipped without a refusal, leaving the base link as the only
    // item.
    QTest::newRow("link of 8193 characters skipped")
        << QList<QUrl>{QUrl(longest + 'a'), QUrl(base)} << true << "1 link" << base;
}

void TestFileSending::dropsAreBounded()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, dragAccepted);
    QFETCH(QString, plan);
    QFETCH(QString, link);
    // The rules are called directly, without the toolbar.
    QCOMPARE(FileSendRules::dragQualifies(urls, {"pdf"}), dragAccepted);
    const QList<FileSendRules::DropItem> items = FileSendRules::planDrop(urls, {"pdf"});
    QStringList counted;
    // Counts runs of the same kind in order. For example, 255 refusals and then one file give "255
    // refused, 1 file". Kinds that alternate would give one group per run.
    for (int i = 0; i < items.size();) {
        int same = 1;
        while (i + same < items.size() && items.at(i + same).kind == items.at(i).kind)
            ++same;
        const auto kind = items.at(i).kind;
        counted << QStringLiteral("%1 %2").arg(same).arg(kind == FileSendRules::DropItem::Kind::File ? "file"
                                                         : kind == FileSendRules::DropItem::Kind::Link
                                                             ? "link"
                                                             : "refused");
        i += same;
    }
    QCOMPARE(counted.join(", "), plan);
    if (!link.isEmpty())
        QCOMPARE(items.first().text, link);
}

void TestFileSending::droppedFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a named pipe") << "fifo";
    QTest::newRow("without read permission") << "unreadable";
}

void TestFileSending::droppedFileThatCannotBeRead()
{
    QFETCH(QString, kind);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    const QString path = f.files.path() + "/ghost.pdf";
    // "missing" creates nothing at the path.
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    std::unique_ptr<UnprivilegedFileAccess> unprivileged;
    if (kind == "unreadable") {
        f.makeFile("ghost.pdf", 10);
        // The owner keeps write permission only.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Held while the drop happens and released right after it.
        unprivileged = std::make_unique<UnprivilegedFileAccess>(f.files.path());
    }
    // The unreadable file comes first in the drop, and real.pdf after it must still be sent.
    f.drop({QUrl::fromLocalFile(path), QUrl::fromLocalFile(f.makeFile("real.pdf", 10))});
    unprivileged.reset();
    QCoreApplication::removeTranslator(&english);
    // One message, naming only the file that could not be read.
    QCOMPARE(f.dialogs->messages,
             QStringList{"File not sent|ghost.pdf cannot be read as a file: it was not sent."});
    QCOMPARE(f.next(), QString("6 real.pdf"));
    QVERIFY(f.sentNothing());
}

void TestFileSending::unansweredAnnouncementIsGivenUpAfterSixtySeconds_data()
{
    // In the second row a local screenshot is taken while a.pdf waits for its acceptance.
    QTest::addColumn<bool>("captureWaits"); // a local screenshot waits for the same 7
    QTest::addColumn<QStringList>("thenAnnounced");
    QTest::newRow("the next of the same queue") << false << QStringList{"6 b.pdf"};
    QTest::newRow("the other queue's waiting item first")
        << true << QStringList{"6 " + kCaptureName, "6 b.pdf"};
}

void TestFileSending::unansweredAnnouncementIsGivenUpAfterSixtySeconds()
{
    QFETCH(bool, captureWaits);
    QFETCH(QStringList, thenAnnounced);
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    // a.pdf is announced at 1000 ms of virtual time.
    f.time->setMs(1000);
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 10)), QUrl::fromLocalFile(f.makeFile("b.pdf", 10))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    if (captureWaits) {
        f.window->sltDoGrabCapture();
        QVERIFY(f.window->fileTransfers().itemWaiting);
    }
    // 59999 ms after the announcement: nothing changes yet.
    f.time->setMs(60999);
    f.window->tick();
    QVERIFY(f.sentNothing());
    QCOMPARE(f.dialogs->messages, QStringList());
    // Exactly 60000 ms after the announcement, a.pdf is given up and reported.
    f.time->setMs(61000);
    f.window->tick();
    QCOMPARE(f.dialogs->messages, QStringList{"sendFile.error.failed.title|sendFile.error.failed.text"});
    // a.pdf left the file queue and b.pdf remains. The loader stays up for the items still to
    // send.
    QCOMPARE(f.window->fileTransfers().fileQueue.size(), 1);
    QVERIFY(f.loaderShown());
    // The item announced now is accepted and sent; the one given up is not. The room answers in
    // order: its late answer to a.pdf comes first, and starts nothing (the first transfer that
    // opens carries 12).
    QCOMPARE(f.next(), thenAnnounced.first());
    // QTest fails the test if this log line never comes, so it checks that the late 11 is dropped.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("file acceptance 11 dropped"));
    f.accept(11);
    f.accept(12);
    auto transfer = f.openTransfer(12);
    QVERIFY(transfer);
    // Only a size above zero is checked, because the first transfer is b.pdf in one row and the
    // screenshot in the other.
    QCOMPARE(FileFixture::finishTransfer(*transfer).size() > 0, true);
    if (thenAnnounced.size() > 1) {
        QCOMPARE(f.next(), thenAnnounced.at(1));
        f.accept(13);
        auto second = f.openTransfer(13);
        QVERIFY(second);
        QCOMPARE(FileFixture::finishTransfer(*second).size(), 10);
    }
    QTRY_VERIFY(!f.loaderShown());
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    QCOMPARE(f.dialogs->messages.size(), 1);
}

void TestFileSending::neverAnsweredAnnouncementCostsOneMoreItem()
{
    // The room never answers a.pdf: its answer to b.pdf is taken for a.pdf's and dropped, b.pdf is
    // given up in turn, and c.pdf goes. The user is told of both by name.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    auto removeTranslator = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 10)), QUrl::fromLocalFile(f.makeFile("b.pdf", 20)),
            QUrl::fromLocalFile(f.makeFile("c.pdf", 30))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    // a.pdf was announced at 0 ms, so 60000 ms gives it up and b.pdf is announced at that moment.
    f.time->setMs(60000);
    f.window->tick();
    QCOMPARE(f.next(), QString("6 b.pdf"));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("file acceptance 21 dropped"));
    f.accept(21);
    // The dropped answer opens no connection within 300 ms.
    QVERIFY(!f.room.acceptConnection(300));
    // 119999 ms is one millisecond short of 60000 ms after b.pdf's announcement, so nothing
    // happens yet. At 120000 ms b.pdf is given up and c.pdf goes.
    f.time->setMs(119999);
    f.window->tick();
    QVERIFY(f.sentNothing());
    f.time->setMs(120000);
    f.window->tick();
    QCOMPARE(f.next(), QString("6 c.pdf"));
    f.accept(22);
    auto transfer = f.openTransfer(22);
    QVERIFY(transfer);
    QCOMPARE(FileFixture::finishTransfer(*transfer).size(), 30);
    QTRY_VERIFY(!f.loaderShown());
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    QCOMPARE(f.dialogs->messages, QStringList({"File not sent|a.pdf did not reach the room.",
                                               "File not sent|b.pdf did not reach the room."}));
}

void TestFileSending::transferOfEndedMeetingGoesOn_data()
{
    QTest::addColumn<bool>("roomTakesIt");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("the room takes the whole file") << true << QStringList{};
    QTest::newRow("the room never acknowledges the opening")
        << false << QStringList{"File not sent|a.pdf did not reach the room."};
}

void TestFileSending::transferOfEndedMeetingGoesOn()
{
    QFETCH(bool, roomTakesIt);
    QFETCH(QStringList, told);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    auto removeTranslator = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 10))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    f.accept(5);
    // The room takes the transfer and holds its acknowledgement back until the meeting has ended.
    auto transfer = f.room.acceptConnection(5000);
    QVERIFY(transfer);
    QCOMPARE(transfer->readBody(), FileTransferMessages::opening(5).toUtf8());
    QVERIFY(f.time->seen());
    // Hides the entry window, then ends the meeting by closing the room's socket. The entry window
    // showing again is the sign that the meeting has ended.
    f.entry.hide();
    f.room.socket().close();
    QTRY_VERIFY(f.entry.isVisible());
    // The next meeting has a file of its own announced when the ended one's transfer ends.
    QVERIFY(f.rejoin());
    f.drop({QUrl::fromLocalFile(f.makeFile("b.pdf", 20))});
    QCOMPARE(f.next(), QString("6 b.pdf"));
    // The late "OK" lets the ended meeting's transfer send all 10 bytes.
    if (roomTakesIt) {
        transfer->sendBody("OK");
        QCOMPARE(FileFixture::finishTransfer(*transfer).size(), 10);
    } else {
        // The first try is the connection already open. Tries two and three are new connections,
        // and each one is given up by adding 30000 ms.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                transfer = f.room.acceptConnection(5000);
                QVERIFY2(transfer, "a try");
                QVERIFY(!transfer->readBody().isEmpty());
                QVERIFY(f.time->seen());
            }
            f.time->setMs(f.time->ms() + 30000);
        }
        QTRY_COMPARE(f.dialogs->messages, told);
        // Its end left the next meeting's item where it was.
        QCOMPARE(f.window->fileTransfers().fileQueue.size(), 1);
        QCOMPARE(f.window->fileTransfers().transfersInProgress.load(), 1);
        QVERIFY(f.loaderShown());
    }
    // In both rows b.pdf is accepted only now, and it goes whole.
    f.accept(6);
    auto next = f.openTransfer(6);
    QVERIFY(next);
    QCOMPARE(FileFixture::finishTransfer(*next).size(), 20);
    QTRY_VERIFY(!f.loaderShown());
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    // At most one message in all, the one about a.pdf in the second row.
    QCOMPARE(f.dialogs->messages, told);
}

void TestFileSending::destructorWaitsForRunningTransfers()
{
    FileFixture f;
    QVERIFY(f.joinWithExtensions({"pdf"}));
    f.drop({QUrl::fromLocalFile(f.makeFile("a.pdf", 10))});
    QCOMPARE(f.next(), QString("6 a.pdf"));
    f.accept(5);
    // The transfer is open and has sent its opening, but it never gets its "OK".
    auto transfer = f.room.acceptConnection(5000);
    QVERIFY(transfer);
    QVERIFY(!transfer->readBody().isEmpty());
    QVERIFY(f.time->seen());
    QElapsedTimer destroying;
    destroying.start();
    f.window.reset(); // the transfer still waits for its opening acknowledgement
    // Measured in real time: destruction does not wait for any transfer limit to pass.
    QVERIFY2(destroying.elapsed() < 3000, "the transfer saw its cancellation at once");
    // The transfer thread has ended: its connection is closed, and nothing it posted is left.
    QVERIFY(transfer->socket().state() == QAbstractSocket::UnconnectedState ||
            transfer->socket().waitForDisconnected(5000));
    // Delivers anything still posted, so a late report from the transfer would reach the dialogs
    // here. None arrives.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(f.dialogs->messages, QStringList());
}

// Creates the application and runs the private slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFileSending)
#include "tst_filesending.moc"
