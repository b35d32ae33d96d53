#pragma once

#include <QtGlobal>

// The numbers of the control-channel messages of a meeting: the first 4 bytes of every body
// (signed 32-bit, little-endian), before its payload. Types 4, 5 and 8 are used in neither
// direction.
enum class MeetingMessageType : qint32
{
    ServerHello = 1,                // room to client, no payload read
    ClientIdentity = 2,             // client to room, JSON "computerName", "userName"
    StreamRequest = 3,              // client to room, no payload
    FileRequest = 6,                // client to room, JSON "file_name"
    FileRequestAccepted = 7,        // room to client, signed 32-bit transfer id
    StreamParameters = 9,           // room to client, JSON "Port", "ID", "Ip"
    CaptureRequest = 10,            // client to room, no payload
    CaptureData = 11,               // room to client, PNG bytes
    CaptureRefused = 12,            // room to client, no payload read
    CaptureError = 13,              // room to client, no payload read
    NoteMessage = 14,               // client to room, JSON "note_text"
    WebLinkMessage = 15,            // client to room, JSON "url"
    ServerSettings = 16,            // room to client, JSON "version", "device_name", ...
    UserNameChanged = 17,           // client to room, JSON "userName"
    AcceptedFileExtensions = 18,    // room to client, JSON array of strings
    FileTypeRefused = 19,           // client to room, JSON "file_name"
    RemoteControlState = 20,        // client to room, JSON "remoteControl"
    RemoteControlQuery = 21,        // room to client, no payload read
    FullscreenMaximizeRequest = 22, // client to room, no payload
    FullscreenMinimizeRequest = 23, // client to room, no payload
    FullscreenState = 24,           // room to client, JSON "allowFullscreen", "isInFullscreen"
    ScreenSize = 25,                // client to room, JSON "screenPhysicalWidth", "screenPhysicalHeight"
};
