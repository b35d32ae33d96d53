/*
 * Reads the administrator's policy.json into a MachinePolicy and lays it over user settings.
 * parseMachinePolicy turns bytes into a reading. loadMachinePolicy reads the file with a size
 * limit and turns every failure into the default policy plus a warning. machinePolicy caches that
 * result per configuration folder, and applyMachinePolicy uses it to overwrite the settings it
 * locks.
 */
#include "app/MachinePolicy.h"

#include "platform/JsonText.h"
#include "platform/MachineFolders.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPolicy, "plivora.policy", QtInfoMsg)

namespace {

const char* const kFileName = "policy.json";
const QString kRemoteControl = QStringLiteral("remoteControl");
const QString kUpdateCheck = QStringLiteral("updateCheck");
const QString kUserNameFromLogin = QStringLiteral("userNameFromLogin");

} // namespace

MachinePolicyReading parseMachinePolicy(const QByteArray& content)
{
    MachinePolicyReading reading;
    const QJsonDocument document = JsonText::parse(content);
    if (!document.isObject()) {
        reading.problem = QStringLiteral("not a JSON object");
        return reading;
    }
    const QJsonObject object = document.object();
    MachinePolicy policy;
    // Unknown keys are collected and skipped. A known key with a non-boolean value abandons the
    // whole object: the policy built so far is dropped and unknownKeys is cleared, so the caller
    // sees only the problem.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const bool known =
            it.key() == kRemoteControl || it.key() == kUpdateCheck || it.key() == kUserNameFromLogin;
        if (!known) {
            reading.unknownKeys.append(it.key());
            continue;
        }
        if (!it.value().isBool()) {
            reading.problem = QStringLiteral("\"%1\" is not true or false").arg(it.key());
            reading.unknownKeys.clear();
            return reading;
        }
        const bool value = it.value().toBool();
        if (it.key() == kRemoteControl)
            policy.remoteControl = value;
        else if (it.key() == kUpdateCheck)
            policy.updateCheck = value;
        else
            policy.userNameFromLogin = value;
    }
    // Assigned only after every key has passed. For example, {"updateCheck": false, "x": 1} gives
    // updateCheck false with unknownKeys ["x"].
    reading.policy = policy;
    return reading;
}

MachinePolicy loadMachinePolicy(const QString& folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kFileName));
    const RegularFileContent file = readRegularFile(path, kMaxMachinePolicyBytes);
    // A missing file returns the default without a warning; every other status that is not a
    // successful read is warned about below.
    if (file.status == RegularFileStatus::Missing)
        return {};
    if (!file.isRead()) {
        qCWarning(lcPolicy).noquote()
            << "policy file" << path << regularFileStatusText(file.status) << "; it is ignored";
        return {};
    }
    const MachinePolicyReading reading = parseMachinePolicy(file.content);
    if (!reading.problem.isEmpty()) {
        qCWarning(lcPolicy).noquote() << "policy file" << path << reading.problem << "; it is ignored";
        return {};
    }
    if (!reading.unknownKeys.isEmpty())
        qCWarning(lcPolicy).noquote()
            << "policy file" << path
            << "has unknown keys, ignored:" << reading.unknownKeys.join(QStringLiteral(", "));
    return reading.policy;
}

const MachinePolicy& machinePolicy()
{
    // The cache is keyed by folder: the file is read again only when configFolder() returns a
    // different path. Because both statics start empty, an empty folder on the first call loads
    // nothing and keeps the default.
    static QString readFolder;
    static MachinePolicy policy;
    const QString folder = MachineFolders::configFolder();
    if (folder != readFolder) {
        readFolder = folder;
        policy = loadMachinePolicy(folder);
    }
    return policy;
}

UserSettings applyMachinePolicy(UserSettings settings, const MachinePolicy& policy)
{
    // Only a set remoteControl and userNameFromLogin change the settings here; updateCheck is left
    // for other code to read.
    if (policy.remoteControl)
        settings.configRemoteControl = *policy.remoteControl;
    if (policy.userNameFromLogin)
        settings.userName = loginName();
    return settings;
}

QString loginName()
{
    // An empty variable counts as missing, so the chain falls through to "User" rather than giving
    // an empty name.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QStringLiteral("User");
    return name;
}
