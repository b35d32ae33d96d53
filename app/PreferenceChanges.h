#pragma once

#include "app/UserSettings.h"

#include <QFlags>

// One flag per preference, so that whoever applies an edit reacts to exactly what changed: a
// new name goes to the room, a new remote-control choice to the stream, and so on.
enum class PreferenceChange
{
    Screen = 0x01,
    UserName = 0x02,
    CapturePath = 0x04,
    KeepOnTop = 0x08,
    RemoteControl = 0x10,
    Language = 0x20,
};
Q_DECLARE_FLAGS(PreferenceChanges, PreferenceChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(PreferenceChanges)

// The preferences whose value differs between before and after; none when they are equal.
PreferenceChanges changedPreferences(const UserSettings& before, const UserSettings& after);
