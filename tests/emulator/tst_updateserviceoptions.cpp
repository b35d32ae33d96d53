// The room emulator's update options: taken out of the command line, checked, the rest left.
#include "emulator/UpdateServiceOptions.h"

#include <QtTest>

class UpdateServiceOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void takesItsOptions()
    {
        QStringList arguments{"plivora-room-emulator",
                              "--code",
                              "AB12C",
                              "--update-verdict",
                              "7",
                              "--update-keep-alive-first",
                              "--update-image",
                              "/srv/client.img",
                              "--update-chunk-bytes",
                              "4",
                              "--update-chunk-delay",
                              "30",
                              "--update-size",
                              "4294967295",
                              "--update-cut-after",
                              "5",
                              "--update-oversize-chunk",
                              "--update-header-bytes",
                              "3",
                              "--client-silent"};
        const UpdateServiceOptions options = UpdateServiceOptions::extract(arguments);
        QCOMPARE(options.error, QString());
        QCOMPARE(arguments, QStringList({"plivora-room-emulator", "--code", "AB12C", "--client-silent"}));
        QCOMPARE(options.verdict, 7);
        QVERIFY(options.keepAliveFirst);
        QCOMPARE(options.imagePath, QString("/srv/client.img"));
        QCOMPARE(options.chunkBytes, 4);
        QCOMPARE(options.chunkDelayMs, 30);
        QCOMPARE(options.announcedBytes, qint64(4294967295LL));
        QCOMPARE(options.cutAfterBytes, qint64(5));
        QVERIFY(options.oversizeChunk);
        QCOMPARE(options.headerBodyBytes, 3);
    }

    void refusesBadValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("verdict above a byte") << QStringList{"--update-verdict", "256"};
        QTest::newRow("negative verdict") << QStringList{"--update-verdict", "-1"};
        QTest::newRow("chunk of 0 bytes") << QStringList{"--update-chunk-bytes", "0"};
        QTest::newRow("size beyond 32 bits") << QStringList{"--update-size", "4294967296"};
        QTest::newRow("not a number") << QStringList{"--update-chunk-delay", "soon"};
        QTest::newRow("missing value") << QStringList{"--update-image"};
    }
    void refusesBadValues()
    {
        QFETCH(QStringList, arguments);
        arguments.prepend("plivora-room-emulator");
        QVERIFY(!UpdateServiceOptions::extract(arguments).error.isEmpty());
    }
};

QTEST_APPLESS_MAIN(UpdateServiceOptionsTest)
#include "tst_updateserviceoptions.moc"
