#pragma once

#include "app/MachinePolicy.h"
#include "app/PreferenceChanges.h"
#include "app/UserSettings.h"
#include "platform/SaveFile.h"

#include <type_traits>

// The user's preferences while they are edited: the stored values, which the program runs with,
// and the pending ones, which the preferences window edits until it is closed. The
// administrator's policy holds over both: a choice it fixes keeps the policy's value whatever is
// set, and the settings file keeps the user's own choice for it (it comes back if the lock is
// lifted). GUI thread only; no widgets.
class PreferencesModel
{
public:
    // What a commit did: which preferences changed, and whether the file now holds them.
    struct Commit
    {
        PreferenceChanges changes; // none: nothing was written
        bool saved = false;        // false with changes: the file keeps its previous content
    };

    explicit PreferencesModel(const MachinePolicy& policy = {});

    // Applies to the values held at once.
    void setPolicy(const MachinePolicy& policy);
    const MachinePolicy& policy() const { return administratorPolicy; }
    // The seam that puts the bytes on the settings file (tests: one that fails part-way).
    void setSaveWrite(SaveWrite write) { saveWrite = std::move(write); }

    // The values of the settings file: stored and pending both, under the policy.
    void load(const UserSettings& fileValues);
    const UserSettings& stored() const { return storedValues; }
    const UserSettings& pending() const { return pendingValues; }

    // Sets one preference as stored and pending at once: what the program runs with from now
    // on, without counting as an edit.
    template <typename Value> void settle(Value UserSettings::*preference, const std::decay_t<Value>& value)
    {
        storedValues.*preference = value;
        pendingValues.*preference = value;
        holdPolicy();
    }
    // Edits one preference: pending only, until commit() or revert().
    template <typename Value> void edit(Value UserSettings::*preference, const std::decay_t<Value>& value)
    {
        pendingValues.*preference = value;
        holdPolicy();
    }

    PreferenceChanges changes() const { return changedPreferences(storedValues, pendingValues); }
    // Drops the edits: pending takes the stored values again.
    void revert() { pendingValues = storedValues; }
    // When anything changed, the pending values become the stored ones and are saved. A failed
    // save leaves the file as it was and says so; the new values stay in effect for this run,
    // in memory only.
    Commit commit();
    // Writes the stored values, whole or not at all; false when the file was not replaced.
    bool save();

    // The screen-cast portal's restore token, kept in the settings file beside the preferences
    // but never edited in the window: setting it saves the stored values at once, and pending
    // edits stay pending. False when the file was not replaced (the token holds for this run).
    QString restoreToken() const { return storedValues.screenCastRestoreToken; }
    bool setRestoreToken(const QString& token);

private:
    void holdPolicy();

    MachinePolicy administratorPolicy;
    SaveWrite saveWrite;
    UserSettings fileValues; // as last read or written: what a save keeps for the locked choices
    UserSettings storedValues;
    UserSettings pendingValues;
};
