#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Reading the bodies that a room sends on the control channel, as pure functions. Every body is
// bounded by its type's cap (maxBodyBytes) before it gets here; these functions only ever read it
// once.
namespace MeetingPayloads {

// The longest body of each type the client takes: a room's screenshot (CaptureData) may be a PNG of
// a 4K display; an extension list (AcceptedFileExtensions) holds a few thousand short names; every
// other message is a small JSON object or nothing. The channel drops a longer body as it arrives.
constexpr int kMaxScreenshotBodyBytes = 64 * 1024 * 1024;
constexpr int kMaxExtensionListBodyBytes = 1024 * 1024;
constexpr int kMaxOtherBodyBytes = 64 * 1024;
int maxBodyBytes(qint32 type);

// The type at offset 0; none for a body shorter than 4 bytes (it carries no complete type).
std::optional<qint32> messageType(const QByteArray& body);

// The transfer id of a FileRequestAccepted at offset 4; none for a body shorter than 8 bytes.
std::optional<qint32> transferId(const QByteArray& body);

// The JSON text of StreamParameters, ServerSettings and FullscreenState: from offset 4 to the end
// or the first zero byte.
QByteArray jsonText(const QByteArray& body);

struct StreamParameters
{
    QString address;  // "Ip" as sent (missing: empty)
    quint16 port = 0; // low 16 bits of "Port" (missing: 0)
    quint32 id = 0;   // "ID" (missing: 0)
};

// StreamParameters. None when the text is not a JSON object, when "Port" is present but not a
// non-negative whole number, when "ID" is present but not a whole number from 0 to 4294967295, or
// when "Ip" is present but not a string: such a message starts no stream.
std::optional<StreamParameters> streamParameters(const QByteArray& body);

// ServerSettings: the object of the JSON document (empty for an array); none when no document
// parses.
std::optional<QJsonObject> serverSettingsObject(const QByteArray& body);

struct MeetingSettings
{
    QString deviceName;
    bool screenshotsAllowed = false;
    bool fullscreenOffered = false;
};

// A device name is cut to this many characters: it is a title, not a place for a room's data.
constexpr int kMaxDeviceNameChars = 255;

// What the toolbar shows for a ServerSettings object. Starts from "Plivora Advanced", no
// screenshots, no full screen. With "version" the JSON string "1", all three come from the object;
// with any other "version" the starting values stay; without "version", the name and screenshots
// come from the object and full screen stays off. A missing or mistyped key reads as "" or false.
MeetingSettings meetingSettings(const QJsonObject& settings);

// An accepted extension longer than this is no extension and is skipped.
constexpr int kMaxExtensionChars = 255;

// AcceptedFileExtensions: the string elements of the JSON array that fills the rest of the body, in
// order, at most maxCount of them; nothing when it is no array. Elements that are not strings, or
// too long, are skipped.
QStringList acceptedExtensions(const QByteArray& body, int maxCount);

struct FullscreenState
{
    bool allowedNow = false;
    bool shownFullscreen = false;
};

// FullscreenState: "allowFullscreen" and "isInFullscreen" (missing or mistyped: false); none when
// no JSON document parses.
std::optional<FullscreenState> fullscreenState(const QByteArray& body);

} // namespace MeetingPayloads
