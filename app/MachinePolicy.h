#pragma once

#include "app/UserSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The choices an administrator fixes for every user of the machine, in "policy.json" of the
// machine's configuration folder (/etc/plivora-client), for example
//   {"remoteControl": false, "updateCheck": false, "userNameFromLogin": true}
// Every key may be left out; a choice that the file fixes is shown as locked in the preferences
// and is never written to the user's settings file.
struct MachinePolicy
{
    std::optional<bool> remoteControl; // set: remote control is on or off for everyone
    bool updateCheck = true;           // false: rooms are never asked for a newer client
    bool userNameFromLogin = false;    // true: the name shown in the room is the login name

    bool locksUserName() const { return userNameFromLogin; }
    bool locksRemoteControl() const { return remoteControl.has_value(); }
};

// What the file held: a broken file gives the default policy and the reason.
struct MachinePolicyReading
{
    MachinePolicy policy;
    QString problem;         // empty: the file was used
    QStringList unknownKeys; // ignored, in the file's order
};

// A few keys; anything larger is not a policy file and is not read.
constexpr qint64 kMaxMachinePolicyBytes = 16 * 1024;

// The content of a policy file. A problem (not a JSON object, a known key of another type than
// a boolean) leaves the default policy: half of an administrator's file is never applied.
MachinePolicyReading parseMachinePolicy(const QByteArray& content);

// Reads "<folder>/policy.json". A missing file is the default policy, silently; a broken one
// (unreadable, not a regular file, too large, see parseMachinePolicy) is the default policy
// with one warning, and unknown keys cost one warning too (category "plivora.policy"). Never
// fails otherwise; never blocks on a FIFO.
MachinePolicy loadMachinePolicy(const QString& folder);

// The policy of this machine's configuration folder (MachineFolders::configFolder()), read on
// the first call and kept while the folder stays the same: its warnings come once. GUI thread.
const MachinePolicy& machinePolicy();

// The settings as the policy fixes them: the remote-control choice, the login name
// (loginName()) as the name shown in the room. The rest stays as given.
UserSettings applyMachinePolicy(UserSettings settings, const MachinePolicy& policy);

// The account's login name: USER, else USERNAME, else "User".
QString loginName();
