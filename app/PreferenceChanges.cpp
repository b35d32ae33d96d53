/*
 * Compares two settings snapshots member by member and returns one flag for each preference that
 * differs. The restore token is not compared, so a change to it alone gives no flags.
 */
#include "app/PreferenceChanges.h"

PreferenceChanges changedPreferences(const UserSettings& before, const UserSettings& after)
{
    // The flag set starts empty, and setFlag with false leaves a flag clear, so equal snapshots
    // return no flags.
    PreferenceChanges changes;
    changes.setFlag(PreferenceChange::Screen, before.screenId != after.screenId);
    changes.setFlag(PreferenceChange::UserName, before.userName != after.userName);
    changes.setFlag(PreferenceChange::CapturePath, before.capturePath != after.capturePath);
    changes.setFlag(PreferenceChange::KeepOnTop, before.configIsOnTop != after.configIsOnTop);
    changes.setFlag(PreferenceChange::RemoteControl, before.configRemoteControl != after.configRemoteControl);
    changes.setFlag(PreferenceChange::Language, before.langage != after.langage);
    return changes;
}
