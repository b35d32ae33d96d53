#pragma once

#include <QString>
#include <QStringList>

// How the emulated room behaves on "CLIENT" connections (the meeting's control channel). The
// options are taken out of the argument list before the room's own options are read.
struct ClientSessionOptions
{
    enum class CaptureAnswer
    {
        Picture, // 11 with a PNG of the stream's last picture, or of a test pattern
        Refused, // 12
        Error,   // 13
    };
    enum class FullscreenAnswer
    {
        Allow,  // 24: allowed, shown full screen after 22, not after 23
        Deny,   // 24: not allowed, not shown
        Silent, // no answer
    };

    QString deviceName;                            // empty: the room's name
    QString settingsVersion = QStringLiteral("1"); // empty: no "version" key at all
    bool allowScreenshot = true;
    bool allowFullscreen = true;
    QStringList extensions{"pdf", "png", "jpg", "docx", "pptx", "xlsx", "txt", "url"};
    bool askRemoteControl = false;                  // 21 right after the settings
    QString streamIp = QStringLiteral("127.0.0.1"); // "Ip" of the answer to 3
    quint32 streamId = 1;
    CaptureAnswer captureAnswer = CaptureAnswer::Picture;
    FullscreenAnswer fullscreenAnswer = FullscreenAnswer::Allow;
    int keepAliveMs = 1000;

    // Misbehaviour.
    bool silent = false;         // sends nothing at all, not even keep-alives
    bool streamNotJson = false;  // answers StreamRequest with StreamParameters whose text is not JSON
    bool oversizeLength = false; // answers the identity (ClientIdentity) with a frame length of 2^31-1

    QString error; // non-empty when an option was malformed

    // Removes the options it knows from arguments (arguments[0] is the program name).
    static ClientSessionOptions extract(QStringList& arguments);
    static QString helpText();
};
