#pragma once

#include <QString>
#include <QStringList>

// The two language texts that settings files hold (and older files hold already); the
// configuration window stores these keys, never the names it shows in the current language.
constexpr const char* kLanguageEnglish = "English";
constexpr const char* kLanguageFrench = "Francais";

// "Langage" as stored in the settings file, read before any window exists; empty when the
// file cannot be opened, is not JSON or lacks a string under that key.
QString getConfigLangue();

// The shared language rule: any value whose lower case contains "fr" means French.
bool isFrenchLanguage(const QString& language);

// The language text written for a user who has not chosen one: French for a French locale
// name ("fr_FR"), English for any other, so that the file keeps the language start-up used.
QString languageForLocale(const QString& localeName);

// The catalogue suffix for a stored language, falling back to the system locale's name
// (such as "fr_FR") when nothing is stored: "/languages/plivoraclient_fr.qm" or "_en.qm".
QString catalogueSuffix(const QString& storedLanguage, const QString& systemLocaleName);

// The folders that may hold languages/, in the order they are tried: the installed data folder
// (<prefix>/share/plivora-client, architecture-independent, reached from the executable's
// <prefix>/lib/plivora-client), then the executable's own folder, as in the build tree.
QStringList catalogueRoots(const QString& applicationDir);

// The catalogue for a suffix from catalogueSuffix() under the first root that holds it; empty
// when none does.
QString findCatalogue(const QStringList& roots, const QString& suffix);
