#pragma once

#include <QByteArray>
#include <QString>

// Receives the remote-input packets that a room sends on its stream connections.
// Called from the stream manager's thread, only while the user allows remote control;
// setCapturedScreenName() is called from the GUI thread. Implementations never block for
// long and never throw; a malformed packet is ignored or decoded from the bytes present.
class RemoteInputHandler
{
public:
    virtual ~RemoteInputHandler() = default;

    // The whole packet, starting with its 10-byte tag. relative: "RPOS_EVENT" rather than
    // "MOUS_EVENT".
    virtual void handleMouseEvent(const QByteArray& packet, bool relative) = 0;
    virtual void handleKeyboardEvent(const QByteArray& packet) = 0;
    virtual void handleTouchEvent(const QByteArray& packet) = 0;

    // Name of the screen being streamed; absolute positions map onto its geometry.
    virtual void setCapturedScreenName(const QString& screenName) = 0;
};
