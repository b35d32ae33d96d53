#pragma once

#include <QString>

// The user's own preferences, as kept in "config.json".
struct UserSettings
{
    int screenId = 0;                 // index in the system's list of screens
    QString userName;                 // participant name shown in the room
    QString capturePath;              // destination folder for screenshots
    bool configIsOnTop = false;       // secondary windows stay above others
    bool configRemoteControl = false; // the room may drive mouse and keyboard
    QString langage;                  // "English", "Francais" or empty (no choice yet)
    // The desktop's grant to share the screen again without asking (Wayland screen-cast portal);
    // empty: none yet. Kept with the preferences, never shown or edited, never logged.
    QString screenCastRestoreToken;

    bool operator==(const UserSettings& o) const
    {
        return screenId == o.screenId && userName == o.userName && capturePath == o.capturePath &&
               configIsOnTop == o.configIsOnTop && configRemoteControl == o.configRemoteControl &&
               langage == o.langage && screenCastRestoreToken == o.screenCastRestoreToken;
    }
    bool operator!=(const UserSettings& o) const { return !(*this == o); }
};
