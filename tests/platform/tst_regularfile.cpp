// Reading a small regular file whatever else lies at its path.
#include "platform/RegularFile.h"
#include "support/OddFiles.h"
#include "support/UnprivilegedFileAccess.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(RegularFileStatus)

namespace {

// The shared bound for readRegularFile, so the Oversized rows are sized against it: 100 bytes must
// read and 101 must be TooLarge.
constexpr qint64 kBound = 100;

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void readsOnlyRegularFilesWithinTheBound_data()
    {
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<RegularFileStatus>("status");
        // Oversized is made with the row's size, so the bound is tested at both edges: size 100
        // equals kBound and reads, while size 101 exceeds it by one and yields TooLarge.
        QTest::newRow("exactly the bound") << OddFile::Oversized << kBound << RegularFileStatus::Read;
        QTest::newRow("one byte more") << OddFile::Oversized << kBound + 1 << RegularFileStatus::TooLarge;
        // Entries that exist but are not regular files are a FIFO, a link resolving to a device
        // and a folder. Each must report NotRegular with empty content, so a read that waited on
        // the FIFO or streamed from the device would hang or break the size check here.
        QTest::newRow("FIFO") << OddFile::Fifo << qint64(0) << RegularFileStatus::NotRegular;
        QTest::newRow("link to /dev/zero")
            << OddFile::LinkToDevZero << qint64(0) << RegularFileStatus::NotRegular;
        QTest::newRow("folder") << OddFile::Folder << qint64(0) << RegularFileStatus::NotRegular;
        // A dangling link and a write-only file both have an entry yet cannot be read, so they
        // expect Unreadable rather than Missing; Missing is kept for paths with no entry at all,
        // as missingOnlyWithoutAnEntry checks.
        QTest::newRow("dangling link") << OddFile::DanglingLink << qint64(0) << RegularFileStatus::Unreadable;
        QTest::newRow("mode 0200") << OddFile::WriteOnly << qint64(0) << RegularFileStatus::Unreadable;
    }
    void readsOnlyRegularFilesWithinTheBound()
    {
        QFETCH(OddFile, kind);
        QFETCH(qint64, size);
        QFETCH(RegularFileStatus, status);
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        // Every kind is written with the content "{}", so a successful read can be recognised by
        // that prefix below.
        QVERIFY(makeOddFile(kind, path, "{}", size));

        RegularFileContent read;
        {
            // The read sits in this inner scope so the unprivileged access holds only while it
            // runs. Without it, a run as root could read the mode 0200 file and the Unreadable row
            // would fail.
            UnprivilegedFileAccess asUser(dir.path());
            if (!asUser.permissionChecksApply())
                QSKIP("running as root, and file permission checks could not be turned on");
            read = readRegularFile(path, kBound);
        }
        QCOMPARE(read.status, status);
        // Any status but Read must leave content empty; for Read, the length is the row's size,
        // for example 100 in the bound row.
        QCOMPARE(read.content.size(), status == RegularFileStatus::Read ? int(size) : 0);
        if (read.isRead())
            QVERIFY(read.content.startsWith("{}"));
    }

    // Files built into the program: read whole up to the bound, and only their own size set aside.
    void embeddedFilesWithinTheBound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<RegularFileStatus>("status");
        const QString hundred = QStringLiteral(":/test/hundred-bytes.txt");
        QTest::newRow("exactly the bound") << hundred << qint64(100) << RegularFileStatus::Read;
        QTest::newRow("far below the bound")
            << hundred << qint64(64 * 1024 * 1024) << RegularFileStatus::Read;
        QTest::newRow("one byte more") << hundred << qint64(99) << RegularFileStatus::TooLarge;
        QTest::newRow("not built in")
            << QStringLiteral(":/test/absent.txt") << qint64(100) << RegularFileStatus::Missing;
    }
    void embeddedFilesWithinTheBound()
    {
        QFETCH(QString, path);
        QFETCH(qint64, bound);
        QFETCH(RegularFileStatus, status);
        // All present rows use the same 100-byte resource, so only the bound decides: 100 and 64
        // MiB give Read, 99 gives TooLarge.
        const RegularFileContent read = readEmbeddedFile(path, bound);
        QCOMPARE(read.status, status);
        QCOMPARE(read.content.size(), status == RegularFileStatus::Read ? 100 : 0);
        if (read.isRead()) {
            QVERIFY(read.content.startsWith("xxx"));
            // With the 64 MiB bound, a capacity under 4096 shows the buffer was sized to the
            // file's 100 bytes rather than reserved up to the bound.
            QVERIFY(read.content.capacity() < 4096);
        }
    }

    void missingOnlyWithoutAnEntry_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("no such file") << "nothing";
        // A missing parent folder must also give Missing, not Unreadable.
        QTest::newRow("no such folder") << "none/nothing";
    }
    void missingOnlyWithoutAnEntry()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        QCOMPARE(readRegularFile(dir.filePath(relativePath), kBound).status, RegularFileStatus::Missing);
    }

    void linkToARegularFileIsFollowed()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("target"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("content");
        file.close();
        // A symbolic link to a regular file must read the target's bytes with status Read, unlike
        // the link to /dev/zero, which resolves to a non-regular file.
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("link")));
        const RegularFileContent read = readRegularFile(dir.filePath("link"), kBound);
        QCOMPARE(read.status, RegularFileStatus::Read);
        QCOMPARE(read.content, QByteArray("content"));
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
