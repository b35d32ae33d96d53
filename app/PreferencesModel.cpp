/*
 * Holds three copies of the user settings: what the file last held, the stored values the program
 * runs with, and the pending edits. Loading, settling, editing and a policy change all pass stored
 * and pending through the administrator's policy. Commit and revert copy one set over the other,
 * and both sets are already under the policy. A save swaps the file's own values back in for
 * locked choices before writing.
 */
#include "app/PreferencesModel.h"

#include "app/SettingsFile.h"

PreferencesModel::PreferencesModel(const MachinePolicy& policy) : administratorPolicy(policy)
{
    holdPolicy();
}

void PreferencesModel::setPolicy(const MachinePolicy& policy)
{
    administratorPolicy = policy;
    holdPolicy();
}

void PreferencesModel::load(const UserSettings& values)
{
    fileValues = values;
    storedValues = values;
    pendingValues = values;
    holdPolicy();
}

PreferencesModel::Commit PreferencesModel::commit()
{
    Commit result;
    result.changes = changes();
    if (!result.changes)
        return result;
    storedValues = pendingValues;
    result.saved = save();
    return result;
}

bool PreferencesModel::save()
{
    UserSettings values = storedValues;
    if (administratorPolicy.locksUserName())
        values.userName = fileValues.userName;
    if (administratorPolicy.locksRemoteControl())
        values.configRemoteControl = fileValues.configRemoteControl;
    if (!SettingsFile::saveConfiguration(values, saveWrite))
        return false;
    // This is updated only after a successful write, so a failed save leaves the locked choices as
    // the file still holds them.
    fileValues = values;
    return true;
}

bool PreferencesModel::setRestoreToken(const QString& token)
{
    // An unchanged token writes nothing and reports success.
    if (token == storedValues.screenCastRestoreToken)
        return true;
    settle(&UserSettings::screenCastRestoreToken, token);
    return save();
}

void PreferencesModel::holdPolicy()
{
    storedValues = applyMachinePolicy(storedValues, administratorPolicy);
    pendingValues = applyMachinePolicy(pendingValues, administratorPolicy);
}
