#pragma once

#include "emulator/RoomSettings.h"

#include <QString>
#include <QStringList>

// The command line of plivora-room-emulator, read without side effects so that it can be tested.
struct EmulatorOptions
{
    enum class Outcome
    {
        Run,      // room and faults are set
        ShowHelp, // text holds the help
        BadUsage, // text holds the message; the command exits with status 2
    };

    Outcome outcome = Outcome::BadUsage;
    QString text;
    RoomSettings room;
    Misbehaviour faults;
    bool codeWasGiven = false; // otherwise room.code is a random code

    // arguments[0] is the program name.
    static EmulatorOptions parse(const QStringList& arguments);
};

// Five random upper-case letters or digits.
QString randomRoomCode();
