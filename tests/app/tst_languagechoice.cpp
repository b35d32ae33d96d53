/*
 * Checks how the client picks its translation catalogue. catalogueSuffix turns a stored language
 * and a locale into a catalogue suffix, and getConfigLangue reads the stored language from the
 * settings file. findCatalogue looks for that suffix under the folders catalogueRoots gives for an
 * executable's folder. Tests that read settings run in their own TemporaryHome, and the lookup
 * test builds its folders under a QTemporaryDir, so no settings or catalogues outside them are
 * used.
 */
#include "app/LanguageChoice.h"
#include "app/SettingsFile.h"
#include "support/OddFiles.h"
#include "support/TemporaryHome.h"

#include <QtTest>

class TestLanguageChoice : public QObject
{
    Q_OBJECT

private slots:
    // A non-empty stored value wins over the locale. The rows expect French whenever it contains
    // fr in any case, even inside Africa, and English otherwise. An empty value falls back to the
    // locale: fr_CA gives French and de_DE gives English.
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
        // Anything but a JSON object holding a string under Langage reads as no choice.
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
            // A fresh home has no settings folder, so it is made before the file is written.
            QDir().mkpath(SettingsFile::folderPath());
            QFile file(SettingsFile::filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QTEST(getConfigLangue(), "expected");
        // The file exists exactly when the row wrote one, so reading never creates it.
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
        // The content passed is a valid French choice, so an empty result shows the odd file was
        // refused rather than read for that choice.
        QVERIFY(makeOddFile(kind, SettingsFile::filePath(), R"({"Langage":"Francais"})",
                            SettingsFile::kMaxFileBytes + 1));
        QCOMPARE(getConfigLangue(), QString());
    }

    // Installed, the executable lives in <prefix>/lib/plivora-client and its catalogues in
    // <prefix>/share/plivora-client/languages; in the build tree they sit beside it.
    void catalogueLookup_data()
    {
        QTest::addColumn<QStringList>("present"); // catalogues under the scratch prefix
        QTest::addColumn<QString>("expected");    // relative to it, empty: none found
        const QString installed = "share/plivora-client/languages/plivoraclient_fr.qm";
        const QString besideExecutable = "lib/plivora-client/languages/plivoraclient_fr.qm";
        QTest::newRow("installed") << QStringList{installed} << installed;
        QTest::newRow("build tree") << QStringList{besideExecutable} << besideExecutable;
        // With both present, the installed catalogue is taken first.
        QTest::newRow("installed wins") << QStringList{besideExecutable, installed} << installed;
        QTest::newRow("other language only")
            << QStringList{"share/plivora-client/languages/plivoraclient_en.qm"} << "";
        // A catalogue outside a languages folder is not found.
        QTest::newRow("old place under lib") << QStringList{"lib/plivora-client/plivoraclient_fr.qm"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    void catalogueLookup()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        // catalogueRoots derives every searched folder from this one, the executable's folder in
        // the installed layout.
        const QString applicationDir = prefix.filePath("lib/plivora-client");
        QVERIFY(QDir().mkpath(applicationDir));
        for (const QString& file : present) {
            QVERIFY(QDir().mkpath(QFileInfo(prefix.filePath(file)).path()));
            QFile catalogue(prefix.filePath(file));
            // Opening for writing creates the file; it is left empty.
            QVERIFY(catalogue.open(QIODevice::WriteOnly));
        }
        const QString found =
            findCatalogue(catalogueRoots(applicationDir), catalogueSuffix("Francais", "en_US"));
        // An empty expectation means findCatalogue returns a null string.
        QCOMPARE(found, expected.isEmpty() ? QString() : prefix.filePath(expected));
    }
};

// QTEST_GUILESS_MAIN runs with a QCoreApplication, since these tests make no widgets.
QTEST_GUILESS_MAIN(TestLanguageChoice)
#include "tst_languagechoice.moc"
