#include "app/LanguageChoice.h"
#include "app/SettingsFile.h"
#include "support/OddFiles.h"
#include "support/TemporaryHome.h"

#include <QtTest>

class TestLanguageChoice : public QObject
{
    Q_OBJECT

private slots:
    void catalogue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QString fr = "/languages/plivoraclient_fr.qm";
        const QString en = "/languages/plivoraclient_en.qm";
        QTest::newRow("English wins over a French locale") << "English"
                                                           << "fr_FR" << en;
        QTest::newRow("Francais") << "Francais"
                                  << "de_DE" << fr;
        QTest::newRow("empty, fr_CA locale") << ""
                                             << "fr_CA" << fr;
        QTest::newRow("empty, de_DE locale") << ""
                                             << "de_DE" << en;
        QTest::newRow("Africa contains fr") << "Africa"
                                            << "en_US" << fr;
        QTest::newRow("FRANCAIS") << "FRANCAIS"
                                  << "en_US" << fr;
        QTest::newRow("fr_FR") << "fr_FR"
                               << "en_US" << fr;
        QTest::newRow("en") << "en"
                            << "fr_FR" << en;
    }
    void catalogue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, locale);
        QTEST(catalogueSuffix(stored, locale), "expected");
    }

    void storedLanguage_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << "";
        QTest::newRow("not json") << QByteArray("Langage: fr") << "";
        QTest::newRow("missing key") << QByteArray(R"({"UserName":"a"})") << "";
        QTest::newRow("not a string") << QByteArray(R"({"Langage":1})") << "";
        QTest::newRow("Francais") << QByteArray(R"({"Langage":"Francais"})") << "Francais";
    }
    void storedLanguage()
    {
        QFETCH(QByteArray, content);
        TemporaryHome home;
        if (!content.isEmpty()) {
            QDir().mkpath(SettingsFile::folderPath());
            QFile file(SettingsFile::filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QTEST(getConfigLangue(), "expected");
        QVERIFY(content.isEmpty() != QFile::exists(SettingsFile::filePath())); // reading creates nothing
    }

    // Start-up reads the language before any window: a settings file that is a FIFO or a
    // device must neither hold it up nor be read without end.
    void oddFileMeansNoChoice_data()
    {
        QTest::addColumn<OddFile>("kind");
        QTest::newRow("FIFO") << OddFile::Fifo;
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevZero;
        QTest::newRow("larger than the bound") << OddFile::Oversized;
    }
    void oddFileMeansNoChoice()
    {
        QFETCH(OddFile, kind);
        TemporaryHome home;
        QVERIFY(QDir().mkpath(SettingsFile::folderPath()));
        QVERIFY(makeOddFile(kind, SettingsFile::filePath(), R"({"Langage":"Francais"})",
                            SettingsFile::kMaxFileBytes + 1));
        QCOMPARE(getConfigLangue(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_languagechoice.moc"
