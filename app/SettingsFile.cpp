#include "app/SettingsFile.h"
#include "platform/JsonText.h"

#include "app/LanguageChoice.h"
#include "app/MachinePolicy.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

const char* const kFolderName = "Plivora Client";
const char* const kFileName = "config.json";

const QString kScreenId = QStringLiteral("ScreenId");
const QString kUserName = QStringLiteral("UserName");
const QString kCapturePath = QStringLiteral("CapturePath");
const QString kConfigIsOnTop = QStringLiteral("ConfigIsOnTop");
const QString kConfigRemoteControl = QStringLiteral("ConfigRemoteControl");
const QString kLangage = QStringLiteral("Langage");
const QString kScreenCastRestoreToken = QStringLiteral("ScreenCastRestoreToken");

QString firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList locations = QStandardPaths::standardLocations(location);
    return locations.isEmpty() ? QString() : locations.first();
}

int strictInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

QString strictString(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

bool strictBool(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

void createCaptureFolder(const QString& capturePath)
{
    if (capturePath.isEmpty() || QDir(capturePath).exists())
        return;
    // Only the last component: a missing parent means the folder is not created.
    QDir().mkdir(capturePath);
}

} // namespace

namespace SettingsFile {

QString folderPath()
{
    return QDir::cleanPath(firstLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
                           QLatin1String(kFolderName));
}

QString filePath()
{
    return QDir::cleanPath(folderPath() + QLatin1Char('/') + QLatin1String(kFileName));
}

UserSettings creationValues()
{
    UserSettings settings;
    settings.screenId = 0;
    settings.userName = loginName();
    settings.capturePath = QDir::cleanPath(firstLocation(QStandardPaths::PicturesLocation));
    settings.configIsOnTop = false;
    settings.configRemoteControl = true;
    settings.langage = languageForLocale(QLocale().name());
    return settings;
}

UserSettings fromJson(const QJsonObject& object)
{
    UserSettings settings;
    settings.screenId = strictInteger(object.value(kScreenId));
    settings.userName = strictString(object.value(kUserName));
    settings.capturePath = strictString(object.value(kCapturePath));
    settings.configIsOnTop = strictBool(object.value(kConfigIsOnTop));
    settings.configRemoteControl = strictBool(object.value(kConfigRemoteControl));
    settings.langage = strictString(object.value(kLangage));
    settings.screenCastRestoreToken = strictString(object.value(kScreenCastRestoreToken));
    return settings;
}

QJsonObject toJson(const UserSettings& settings)
{
    QJsonObject object;
    object.insert(kScreenId, settings.screenId);
    object.insert(kUserName, settings.userName);
    object.insert(kCapturePath, settings.capturePath);
    object.insert(kConfigIsOnTop, settings.configIsOnTop);
    object.insert(kConfigRemoteControl, settings.configRemoteControl);
    object.insert(kLangage, settings.langage);
    // Only once the desktop gave one: the files of users who never shared on Wayland stay as they were.
    if (!settings.screenCastRestoreToken.isEmpty())
        object.insert(kScreenCastRestoreToken, settings.screenCastRestoreToken);
    return object;
}

RegularFileContent readFile()
{
    return readRegularFile(filePath(), kMaxFileBytes);
}

UserSettings loadConfiguration()
{
    UserSettings settings;
    const RegularFileContent file = readFile();
    if (file.status == RegularFileStatus::Missing) {
        settings = creationValues();
        saveConfiguration(settings);
    } else {
        // Unreadable, not a regular file, too large or not JSON: every member absent, and the
        // file stays as it is (it may hold the user's values that we merely cannot read now).
        settings = fromJson(JsonText::parse(file.content).object());
    }
    createCaptureFolder(settings.capturePath);
    return settings;
}

bool saveConfiguration(const UserSettings& settings, const SaveWrite& write)
{
    const QString folder = folderPath();
    // The whole chain: on a new account the generic data folder itself may not exist yet.
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return false;
    // QJsonObject keeps its keys sorted, and Indented uses four spaces, one member a line.
    const QByteArray text = QJsonDocument(toJson(settings)).toJson(QJsonDocument::Indented);
    return saveFileWhole(
        QDir::cleanPath(QDir(folder).absolutePath() + QLatin1Char('/') + QLatin1String(kFileName)), text,
        write);
}

} // namespace SettingsFile
