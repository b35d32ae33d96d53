// The first start on a new account: the preferences window, which the entry window creates at
// start-up, writes the settings file with the creation values and makes the capture folder; the
// next start keeps the language of the first, whatever the locale says then.
#include "app/LanguageChoice.h"
#include "app/SettingsFile.h"
#include "preferences/UiConfigurationWindow.h"
#include "support/TemporaryHome.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QtTest>

namespace {

QJsonObject writtenSettings()
{
    QFile file(SettingsFile::filePath());
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The locale of one start, as start-up and the window see it.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~ScopedLocale() { QLocale::setDefault(before); }

private:
    QLocale before;
};

} // namespace

class TestFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void firstAndSecondStart_data();
    void firstAndSecondStart();
};

void TestFirstStart::firstAndSecondStart_data()
{
    QTest::addColumn<QString>("firstLocale");
    QTest::addColumn<QString>("secondLocale");
    QTest::addColumn<QString>("language");

    QTest::newRow("English system") << "en_US"
                                    << "fr_FR"
                                    << "English";
    QTest::newRow("French system") << "fr_FR"
                                   << "en_GB"
                                   << "Francais";
    QTest::newRow("German system") << "de_DE"
                                   << "fr_BE"
                                   << "English";
}

void TestFirstStart::firstAndSecondStart()
{
    QFETCH(QString, firstLocale);
    QFETCH(QString, secondLocale);
    QFETCH(QString, language);
    TemporaryHome home;
    qputenv("USER", "carla");
    QVERIFY(!QFile::exists(SettingsFile::folderPath()));

    QByteArray firstFile;
    {
        ScopedLocale locale(firstLocale);
        Plivora::UiConfigurationWindow window;
        const QJsonObject written = writtenSettings();
        QCOMPARE(written, QJsonObject({{"ScreenId", 0},
                                       {"UserName", "carla"},
                                       {"CapturePath", home.path() + "/Pictures"},
                                       {"ConfigIsOnTop", false},
                                       {"ConfigRemoteControl", true},
                                       {"Langage", language}}));
        QVERIFY(QFileInfo(home.path() + "/Pictures").isDir());
        QCOMPARE(window.getLangage(), language);
        QCOMPARE(window.getUserName(), QString("carla"));
        QVERIFY(window.getConfigRemoteControl());
        QFile file(SettingsFile::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        firstFile = file.readAll();
    }

    ScopedLocale locale(secondLocale);
    // Start-up picks its catalogue from the file before any window exists.
    QCOMPARE(catalogueSuffix(getConfigLangue(), QLocale().name()), catalogueSuffix(language, QString()));
    Plivora::UiConfigurationWindow window;
    QCOMPARE(window.getLangage(), language);
    QFile file(SettingsFile::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), firstFile);
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
