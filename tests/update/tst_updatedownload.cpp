// Downloads of the update image from a room emulator on loopback, on its own thread.
#include "UpdateRoom.h"
#include "update/ThreadDownloadUpdate.h"
#include "update/UpdateManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Lets these types serve as columns in the data tables below.
Q_DECLARE_METATYPE(UpdateServiceOptions)
Q_DECLARE_METATYPE(UpdateLimits)

namespace {

const QHostAddress kRoomAddress("127.6.5.11");

// A fixed byte pattern. The i / 251 term shifts it so it does not repeat every 256 bytes; for
// example, i = 1 gives 7, and i = 251 gives (1757 + 1) & 0xff = 222.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Uses lstat, so a link reports its own mode rather than its target's. It returns the permission
// bits including setuid, setgid and sticky, or -1 when nothing is there.
int modeOf(const QString& path)
{
    struct stat entry;
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 ? int(entry.st_mode & 07777) : -1;
}

// A file that can't be read yields "(unreadable)", so a missing file never equals the empty image
// expected in the N = 0 row.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// True only when the whole content was written.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A manager pointed at the room and at a temporary folder of the test's own.
struct Fixture
{
    // Declared first, so it is destroyed after the room and the manager that use its folder.
    QTemporaryDir temporary;
    UpdateRoom room{kRoomAddress};
    UpdateManager manager;

    Fixture()
    {
        manager.setApplicationInformation("PLIVORA_CLIENT", "25.12.1", "1.2");
        manager.setHost(kRoomAddress, room.port());
        manager.setTemporaryFolder(temporary.path());
    }
    // The download is expected under the temporary folder at PlivoraClient/updater.dmg.
    QString folder() const { return temporary.path() + "/PlivoraClient"; }
    QString image() const { return folder() + "/updater.dmg"; }
};

} // namespace

class UpdateDownloadTest : public QObject
{
    Q_OBJECT

private slots:
    // One acknowledgement is expected per data frame. Ten bytes in 3-byte frames make 4 frames (3
    // + 3 + 3 + 1); in 4-byte frames they make 3. 3 MiB in 64 KiB frames make 48. With N = 6 and
    // 4-byte frames, the second frame crosses 6 and is kept whole, so 8 bytes are written and 2
    // frames acknowledged. The keep-alive adds no acknowledgement.
    void writesTheImage_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<int>("chunkBytes");
        QTest::addColumn<qint64>("announced"); // -1: the image's size
        QTest::addColumn<int>("headerBytes");
        QTest::addColumn<bool>("keepAliveFirst");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("acknowledgements");
        const QByteArray ten("0123456789");
        QTest::newRow("N = 0: an empty image")
            << QByteArray() << 4 << qint64(-1) << 4 << false << QByteArray() << 0;
        QTest::newRow("one frame") << ten << 65536 << qint64(-1) << 4 << false << ten << 1;
        QTest::newRow("frames of 3 bytes") << ten << 3 << qint64(-1) << 4 << false << ten << 4;
        QTest::newRow("keep-alive before the header") << ten << 4 << qint64(-1) << 4 << true << ten << 3;
        QTest::newRow("header longer than the size") << ten << 4 << qint64(-1) << 9 << false << ten << 3;
        QTest::newRow("frames past N: the crossing frame is kept whole")
            << ten << 4 << qint64(6) << 4 << false << QByteArray("01234567") << 2;
        QTest::newRow("3 MiB in 64 KiB frames")
            << pattern(3 << 20) << 65536 << qint64(-1) << 4 << false << pattern(3 << 20) << 48;
    }
    void writesTheImage()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, chunkBytes);
        QFETCH(qint64, announced);
        QFETCH(int, headerBytes);
        QFETCH(bool, keepAliveFirst);
        QFETCH(QByteArray, expected);
        QFETCH(int, acknowledgements);
        Fixture f;
        UpdateServiceOptions options;
        options.image = image;
        options.chunkBytes = chunkBytes;
        options.announcedBytes = announced;
        options.headerBodyBytes = headerBytes;
        options.keepAliveFirst = keepAliveFirst;
        f.room.setOptions(options);

        // On success the call returns the image's path.
        QCOMPARE(f.manager.downloadUpdate(), f.image());
        QCOMPARE(f.room.actions(), QStringList{"get"});
        QVERIFY(contentOf(f.image()) == expected);
        // Acknowledgements are counted on the room's thread and can arrive after the call returns,
        // so the test waits for them.
        QTRY_COMPARE(f.room.acknowledgements(), acknowledgements);
        // The folder must be private to the user, the image readable and writable only by the
        // user, and nothing else left in the folder.
        QCOMPARE(modeOf(f.folder()), 0700);
        QCOMPARE(modeOf(f.image()), 0600);
        QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"updater.dmg"});
    }

    void replacesAnOlderImage()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder()));
        QVERIFY(writeFile(f.image(), "an older and longer image"));
        UpdateServiceOptions options;
        options.image = "new";
        f.room.setOptions(options);
        QCOMPARE(f.manager.downloadUpdate(), f.image());
        // Exactly "new", with no tail of the longer older image left after it.
        QCOMPARE(contentOf(f.image()), QByteArray("new"));
    }

    // Every failure is found by itself, long before the 60 s wait for a silent room; an older
    // image stays as it was and nothing of the failed download is left in the folder.
    void failsCleanly_data()
    {
        // The transfer timeout is raised to 60 s, so no case can end by that timeout; each must
        // detect its own fault.
        QTest::addColumn<UpdateServiceOptions>("options");
        QTest::addColumn<UpdateLimits>("limits");
        QTest::addColumn<int>("acknowledgements"); // -1: not counted
        UpdateServiceOptions base;
        base.image = "0123456789";
        base.chunkBytes = 4;
        UpdateLimits limits;
        limits.transferTimeoutMs = 60000;

        UpdateServiceOptions options = base;
        options.headerBodyBytes = 3;
        QTest::newRow("header of 3 bytes") << options << limits << 0;

        options = base;
        // An announced size of 0xffffffff, just under 4 GiB.
        options.announcedBytes = 0xffffffffLL;
        QTest::newRow("N of 4 GiB") << options << limits << 0;
        UpdateLimits lowered = limits;
        lowered.maxImageBytes = 9;
        // The ten-byte image is one byte over a cap of 9.
        QTest::newRow("N one above the cap") << base << lowered << 0;

        options = base;
        options.oversizeChunk = true;
        QTest::newRow("C of 2^31-1") << options << limits << 0;
        lowered = limits;
        lowered.maxFrameBytes = 3;
        // 4-byte frames against a frame cap of 3.
        QTest::newRow("C one above the cap") << base << lowered << 0;

        options = base;
        // With 4-byte frames, a cut after 5 bytes leaves one whole frame acknowledged, and a cut
        // after 8 leaves two.
        options.cutAfterBytes = 5;
        QTest::newRow("closed in the middle of a frame") << options << limits << 1;
        options.cutAfterBytes = 8;
        QTest::newRow("closed between frames") << options << limits << 2;

        options = base;
        options.image.clear();
        options.announcedBytes = 5; // one empty data frame, then the room closes
        QTest::newRow("empty data frame acknowledged, then closed") << options << limits << 1;

        options = base;
        options.chunkBytes = 1;
        // One-byte frames 30 ms apart need about 300 ms, twice the 150 ms limit. The
        // acknowledgement count depends on timing and is not checked.
        options.chunkDelayMs = 30; // 10 bytes take 300 ms
        lowered = limits;
        lowered.downloadTimeLimitMs = 150;
        QTest::newRow("slow trickle past the overall limit") << options << lowered << -1;
    }
    void failsCleanly()
    {
        QFETCH(UpdateServiceOptions, options);
        QFETCH(UpdateLimits, limits);
        QFETCH(int, acknowledgements);
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder()));
        QVERIFY(writeFile(f.image(), "older image"));
        f.room.setOptions(options);
        f.manager.setLimits(limits);

        QElapsedTimer elapsed;
        elapsed.start();
        // An empty path reports the failure.
        QCOMPARE(f.manager.downloadUpdate(), QString());
        QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));
        // The older image is untouched and no partial file is left beside it.
        QCOMPARE(contentOf(f.image()), QByteArray("older image"));
        QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"updater.dmg"});
        if (acknowledgements >= 0)
            QCOMPARE(f.room.acknowledgements(), acknowledgements);
    }

    // The folder under the shared temporary folder may have been prepared by someone else.
    void refusesAFolderItDoesNotOwn_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a folder") << "link";
        QTest::newRow("regular file") << "file";
        QTest::newRow("folder of another user") << "foreign";
    }
    // Each case plants something at the folder's path before the download, which must then fail.
    void refusesAFolderItDoesNotOwn()
    {
        QFETCH(QString, planted);
        Fixture f;
        const QString elsewhere = f.temporary.path() + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        if (planted == "link") {
            QVERIFY(QFile::link(elsewhere, f.folder()));
        } else if (planted == "file") {
            QVERIFY(writeFile(f.folder(), "not a folder"));
        } else {
            // Giving a folder away with chown needs root, so this row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(QDir().mkpath(f.folder()));
            QVERIFY(::chown(QFile::encodeName(f.folder()).constData(), 65534, 65534) == 0);
        }
        UpdateServiceOptions options;
        options.image = "0123456789";
        f.room.setOptions(options);

        QCOMPARE(f.manager.downloadUpdate(), QString());
        // Nothing may be written through the link into the other folder.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        if (planted == "foreign")
            QCOMPARE(QDir(f.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
    }

    // An existing folder open to everyone is tightened to 0700, and the download still succeeds.
    void makesAnOpenFolderPrivate()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(f.folder()));
        QVERIFY(::chmod(QFile::encodeName(f.folder()).constData(), 0777) == 0);
        UpdateServiceOptions options;
        options.image = "0123456789";
        f.room.setOptions(options);
        QCOMPARE(f.manager.downloadUpdate(), f.image());
        QCOMPARE(modeOf(f.folder()), 0700);
    }

    // Progress reports run from 0 up to the full size without going down, and each report carries
    // the image size as its total; the end signal carries the image's path.
    void threadReportsProgressAndPath()
    {
        Fixture f;
        const QByteArray image = pattern(3 << 20);
        UpdateServiceOptions options;
        options.image = image;
        options.chunkBytes = 65536;
        f.room.setOptions(options);
        ThreadDownloadUpdate thread;
        thread.setUpdateManager(&f.manager);
        QSignalSpy progress(&thread, &ThreadDownloadUpdate::sigDownloadProgress);
        QSignalSpy ended(&thread, &ThreadDownloadUpdate::sigDownloadUpdateEnded);
        thread.start();
        // Waits up to 30 s for the end signal.
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().first().toString(), f.image());
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first().at(0).toLongLong(), qint64(0));
        qint64 last = -1;
        for (const QList<QVariant>& report : progress) {
            QCOMPARE(report.at(1).toLongLong(), qint64(image.size()));
            QVERIFY(report.at(0).toLongLong() >= last);
            last = report.at(0).toLongLong();
        }
        QCOMPARE(last, qint64(image.size()));
    }

    // Leaving the client during a download ends it without waiting for the room.
    void stoppingEndsARunningDownload()
    {
        Fixture f;
        UpdateServiceOptions options;
        options.image = pattern(100);
        options.chunkBytes = 1;
        options.chunkDelayMs = 200; // 20 s in all
        f.room.setOptions(options);
        QElapsedTimer elapsed;
        {
            ThreadDownloadUpdate thread;
            thread.setUpdateManager(&f.manager);
            QSignalSpy ended(&thread, &ThreadDownloadUpdate::sigDownloadUpdateEnded);
            thread.start();
            QTRY_VERIFY(f.room.acknowledgements() >= 1);
            elapsed.start();
        } // the destructor stops the download and waits for the thread
        // Destruction, which stops the download and joins the thread, must take less than 5 s.
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        // A stopped download leaves no image at the target path.
        QVERIFY(!QFile::exists(f.image()));
    }
};

QTEST_GUILESS_MAIN(UpdateDownloadTest)
#include "tst_updatedownload.moc"
