/*
 * Decides which translation catalogue to load. The stored "Langage" value, read straight from the
 * settings file, or the system locale name when nothing is stored, is reduced by the one "fr" rule
 * to French or English. The catalogue is then the first root that holds the matching suffix.
 */
#include "app/LanguageChoice.h"
#include "platform/JsonText.h"

#include "app/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString getConfigLangue()
{
    const QJsonDocument document = JsonText::parse(SettingsFile::readFile().content);
    const QJsonValue value = document.object().value(QStringLiteral("Langage"));
    return value.isString() ? value.toString() : QString();
}

bool isFrenchLanguage(const QString& language)
{
    // A substring test on the lower-cased value, so "Francais", "fr_FR" and "French" all count as
    // French; anything else, including empty, is English.
    return language.toLower().contains(QLatin1String("fr"));
}

QString languageForLocale(const QString& localeName)
{
    return QLatin1String(isFrenchLanguage(localeName) ? kLanguageFrench : kLanguageEnglish);
}

QString catalogueSuffix(const QString& storedLanguage, const QString& systemLocaleName)
{
    const QString language = storedLanguage.isEmpty() ? systemLocaleName : storedLanguage;
    return isFrenchLanguage(language) ? QStringLiteral("/languages/plivoraclient_fr.qm")
                                      : QStringLiteral("/languages/plivoraclient_en.qm");
}

QStringList catalogueRoots(const QString& applicationDir)
{
    return {QDir::cleanPath(applicationDir + QLatin1Char('/') + QLatin1String(PLIVORA_DATA_FROM_CLIENT_DIR)),
            QDir::cleanPath(applicationDir)};
}

QString findCatalogue(const QStringList& roots, const QString& suffix)
{
    for (const QString& root : roots) {
        const QString path = root + suffix;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
