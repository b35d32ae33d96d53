#pragma once

#include "app/UserSettings.h"

#include <QJsonObject>
#include <QString>

// The per-user settings file "config.json" under "<generic data>/Plivora Client".
// Main thread only. Failures are silent by design: a missing file yields the creation
// values (and is written at once), an unreadable or invalid one yields the absent values
// and is left untouched, an unwritable folder leaves the values in memory only.
namespace SettingsFile {

QString folderPath(); // normalised "<generic data>/Plivora Client"
QString filePath();   // normalised "<folder>/config.json"

// Values of a first start: USER, else USERNAME, else "User"; the Pictures folder; remote
// control on; French.
UserSettings creationValues();

// Strict conversions: wrong JSON types read as the absent values.
UserSettings fromJson(const QJsonObject& object);
QJsonObject toJson(const UserSettings& settings);

// Reads the file; a missing file gives the creation values and is written at once. In every
// case the capture folder's last component is created when it is missing.
UserSettings loadConfiguration();

// Writes indented JSON, keys in alphabetical order. Returns false when nothing was written.
bool saveConfiguration(const UserSettings& settings);

} // namespace SettingsFile
