// Both catalogues translate every text that the windows show: the texts of the window
// description (context UiFreeWindow) and every text and key that the catalogue lists, as
// lupdate found them marked in the sources. A key never shows through.
#include "DescriptionWalker.h"

#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
};

// The messages a catalogue holds for the client, as lupdate wrote them from the sources; texts
// that lupdate no longer found (vanished, obsolete) are kept there for later and not counted.
// Unfinished ones are counted: they are the new texts that still need their translation.
QList<Message> catalogueMessages(const QString& language, QString* error)
{
    QFile file(QStringLiteral(PLIVORA_CATALOGUE_SOURCES_DIR "/plivoraclient_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            Message message{context, QString(), QString()};
            bool kept = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source")) {
                    message.source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    const QStringRef type = xml.attributes().value(QLatin1String("type"));
                    kept = type != QLatin1String("vanished") && type != QLatin1String("obsolete");
                    message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    xml.skipCurrentElement();
                }
            }
            if (kept)
                messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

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
    void cataloguesHoldTheSameTexts();
    void frenchPunctuationIsKeptWithItsWord();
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
        // Every text the sources mark, as the catalogue lists it.
        QString error;
        const QList<Message> messages = catalogueMessages(QLatin1String(language), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(messages.size() > descriptionTexts.size());
        for (const Message& message : messages)
            QTest::addRow("%s %s %s", language, qPrintable(message.context), qPrintable(message.source))
                << language << message.context << message.source;
    }
}

// Both catalogues hold the same texts: a text that lupdate added to one is in the other.
void TestTranslations::cataloguesHoldTheSameTexts()
{
    QString error;
    QSet<QString> keys[2];
    for (int i = 0; i < 2; ++i) {
        for (const Message& message : catalogueMessages(QLatin1String(kLanguages[i]), &error))
            keys[i].insert(message.context + QLatin1Char('|') + message.source);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(QSet<QString>(keys[0]).subtract(keys[1]), QSet<QString>());
    QCOMPARE(QSet<QString>(keys[1]).subtract(keys[0]), QSet<QString>());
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

// French puts a space before « : », « ? », « ! », « ; » and inside « »; a no-break one, so that
// a line never starts with the sign.
void TestTranslations::frenchPunctuationIsKeptWithItsWord()
{
    QString error;
    const QList<Message> messages = catalogueMessages(QStringLiteral("fr"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    static const QRegularExpression breakable(QStringLiteral(R"([ \t\n][:?!;»]|«[ \t\n])"));
    static const QRegularExpression glued(
        QStringLiteral(R"([^\s\x{00A0}][?!;»]|[^\s\x{00A0}\d]:(?!//)|«[^\s\x{00A0}])"));
    for (const Message& message : messages) {
        QVERIFY2(!breakable.match(message.translation).hasMatch(), qPrintable(message.translation));
        QVERIFY2(!glued.match(message.translation).hasMatch(), qPrintable(message.translation));
    }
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
