#pragma once

#include <QString>

// "Langage" as stored in the settings file, read before any window exists; empty when the
// file cannot be opened, is not JSON or lacks a string under that key.
QString getConfigLangue();

// The shared language rule: any value whose lower case contains "fr" means French.
bool isFrenchLanguage(const QString& language);

// The catalogue suffix for a stored language, falling back to the system locale's name
// (such as "fr_FR") when nothing is stored: "/languages/plivoraclient_fr.qm" or "_en.qm".
QString catalogueSuffix(const QString& storedLanguage, const QString& systemLocaleName);
