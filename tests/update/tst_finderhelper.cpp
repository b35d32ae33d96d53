// The downloaded image is shown in the file manager, never started.
#include "update/FinderHelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class FinderHelperTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, including each data row, so no later call reaches an opener that
    // captures a finished test's local list.
    void cleanup() { FinderHelper::setFolderOpener({}); }

    void opensTheFolderOfTheFile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("opened");
        QTest::newRow("downloaded file") << "file" << true;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("folder in its place") << "folder" << false;
    }
    // Only a real file makes the helper ask once, with the folder holding it. A missing path or a
    // folder of that name asks nothing.
    void opensTheFolderOfTheFile()
    {
        QFETCH(QString, entry);
        QFETCH(bool, opened);
        QTemporaryDir temporary;
        const QString path = temporary.path() + "/updater.dmg";
        if (entry == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (entry == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        QStringList asked;
        // Records the requested folder instead of opening anything.
        FinderHelper::setFolderOpener([&asked](const QString& folder) {
            asked.append(folder);
            return true;
        });
        FinderHelper::executeFinder(path.toStdString());
        QCOMPARE(asked, opened ? QStringList{temporary.path()} : QStringList());
    }
};

QTEST_GUILESS_MAIN(FinderHelperTest)
#include "tst_finderhelper.moc"
