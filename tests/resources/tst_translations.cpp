// Both catalogues translate every text that the windows show: the texts of the window
// description (context UiFreeWindow) and the texts and keys that the windows' code
// translates in its own class's context. A key never shows through.
#include "DescriptionWalker.h"

#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QtTest>

namespace {

struct CodeText
{
    const char* context;
    const char* source;
};

const CodeText kCodeTexts[] = {
    {"UiCodeWindow", "Connexion"},
    {"UiCodeWindow", "Enter Code"},
    {"UiCodeWindow", "No user."},
    {"UiCodeWindow", "%X% / %Y% users."},
    {"UiCodeWindow", "Meeting is full."},
    {"UiCodeWindow", "no server found"},
    {"UiCodeWindow", "This room cannot be joined by this client."},
    {"UiCodeWindow", "%1 of %2"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "StartStreamText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "StopStreamText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "PauseStreamText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "FullScreenMaximizeStreamText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "FullScreenMinimizeStreamText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "SendFileText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "SendCaptureText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "SendWebText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "SendNoteText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "OpenConfigurationText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "DisconnectText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "GetCaptureText"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.filename.suffix"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.save.title"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.save.filter"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.error.refused.title"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.error.refused.text"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.error.generic.title"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "capture.error.generic.text"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "localCaptureToPlivora.filename.suffix"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "sendFile.dialog.title"},
    {"Plivora::Advanced::UiMainWindowAdvanced", "sendFile.dialog.filter"},
    {"Plivora::Advanced::UiWebWindowAdvanced", "Invalid URL"},
    {"Plivora::UiConfigurationWindow", "TitleText"},
    {"Plivora::UiConfigurationWindow", "SelectScreenText"},
    {"Plivora::UiConfigurationWindow", "UserNameText"},
    {"Plivora::UiConfigurationWindow", "CaptureDestinationText"},
    {"Plivora::UiConfigurationWindow", "WidgetOnTopText"},
    {"Plivora::UiConfigurationWindow", "RemoteControlText"},
    {"Plivora::UiConfigurationWindow", "SelectLanguageText"},
    {"Plivora::UiConfigurationWindow", "LanguageChangeWarningText"},
    {"Plivora::UiConfigurationWindow", "Import the network configuration file"},
    {"Plivora::UiConfigurationWindow", "File successfully deployed"},
    {"Plivora::UiConfigurationWindow", "File failed to deploy"},
    {"Plivora::UiConfigurationWindow",
     "File failed to deploy : administrator right required. Restart Plivora Client in "
     "administrator mode ?"},
    {"Plivora::UiConfigurationWindow", "Confirm"},
    {"Plivora::UiConfigurationWindow", "Screen"},
    {"Plivora::UiConfigurationWindow", "English"},
    {"Plivora::UiConfigurationWindow", "Francais"},
    {"Plivora::UiConfigurationWindow", "Open Directory"},
    {"Plivora::UiConfigurationWindow", "Choose network file"},
    {"Plivora::UiConfigurationWindow", "JSON (*.json)"},
    {"Plivora::UiConfigurationWindow", "Not supported"},
    {"Plivora::UiConfigurationWindow", "Elevation is not supported on this platform."},
};

const char* const kLanguages[] = {"en", "fr"};

// A key names a text instead of being one: a dotted key or a word run together in
// CamelCase ("capture.save.title", "StartStreamText").
bool isKey(const QString& source)
{
    static const QRegularExpression key(QStringLiteral(R"(^([a-zA-Z]+\.)+[a-zA-Z]+$|^([A-Z][a-z]+){2,}$)"));
    return key.match(source).hasMatch();
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void textIsTranslated_data();
    void textIsTranslated();
    void placeholdersSurvive_data();
    void placeholdersSurvive();
};

void TestTranslations::textIsTranslated_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");

    QSet<QString> descriptionTexts;
    const bool described = DescriptionWalker::walk([&](const std::string&, const ControlInfo& c) {
        for (const std::string* text : {&c.text, &c.toolTipText, &c.titleText, &c.descriptionText})
            if (!text->empty())
                descriptionTexts.insert(QString::fromStdString(*text));
    });
    QVERIFY2(described, "the embedded window description cannot be read");
    QVERIFY(descriptionTexts.contains(QStringLiteral("Réglages")));

    for (const char* language : kLanguages) {
        for (const QString& text : descriptionTexts)
            QTest::addRow("%s UiFreeWindow %s", language, qPrintable(text))
                << language << QStringLiteral("UiFreeWindow") << text;
        for (const CodeText& text : kCodeTexts)
            QTest::addRow("%s %s %s", language, text.context, text.source)
                << language << QString::fromLatin1(text.context) << QString::fromUtf8(text.source);
    }
}

void TestTranslations::textIsTranslated()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_%1.qm").arg(language)));
    const QString translated = catalogue.translate(context.toUtf8().constData(), source.toUtf8().constData());
    QVERIFY2(!translated.trimmed().isEmpty(), "no translation");
    if (isKey(source))
        QVERIFY2(translated != source, "the key shows through");
}

void TestTranslations::placeholdersSurvive_data()
{
    QTest::addColumn<QString>("language");
    for (const char* language : kLanguages)
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestTranslations::placeholdersSurvive()
{
    QFETCH(QString, language);
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_%1.qm").arg(language)));
    const QString users = catalogue.translate("UiCodeWindow", "%X% / %Y% users.");
    QVERIFY(users.contains(QLatin1String("%X%")));
    QVERIFY(users.contains(QLatin1String("%Y%")));
    QVERIFY(users.indexOf(QLatin1String("%X%")) < users.indexOf(QLatin1String("%Y%")));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
