#pragma once

#include "app/UserSettings.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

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
// control on; the language of the default locale (the system's unless a test sets one), which
// is the language start-up chose when there was no file.
UserSettings creationValues();

// Strict conversions: wrong JSON types read as the absent values.
UserSettings fromJson(const QJsonObject& object);
QJsonObject toJson(const UserSettings& settings);

// The largest settings file read: seven short members; anything beyond is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// The file's content when it is a regular file of at most kMaxFileBytes (the status says why
// not otherwise). Never blocks on a FIFO or reads from a device.
RegularFileContent readFile();

// Reads the file. Only a missing file (no directory entry at all) gives the creation values
// and is written at once; one that exists but cannot be read reads as all-absent and is left
// untouched. In every case the capture folder's last component is created when it is missing.
UserSettings loadConfiguration();

// Writes indented JSON, keys in alphabetical order, whole or not at all: a failure on the way
// (a full disk, a crash) keeps the previous file as it was. Returns false when the file was not
// replaced. write: the seam that puts the bytes on the file (tests: one that fails part-way).
bool saveConfiguration(const UserSettings& settings, const SaveWrite& write = {});

} // namespace SettingsFile
