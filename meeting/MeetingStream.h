#pragma once

#include "platform/SessionCapabilities.h"

#include <QString>

#include <memory>

class Quorvi;

// What a room's stream parameters (StreamParameters) do to the streaming facade, in this order:
// remoteInteractionActived with the user's authorization, start(), streamTo(address, port, id,
// true). Called on the facade's own (GUI) thread only; implementations never block for long.
class MeetingStream
{
public:
    virtual ~MeetingStream() = default;
    virtual void remoteInteractionActived(bool allowed) = 0;
    virtual void start() = 0;
    virtual void streamTo(const QString& address, unsigned short port, unsigned int distantId,
                          bool advancedMode) = 0;
    // A stream connection is open or being opened (a meeting streams to one place at a time).
    virtual bool isStreaming() = 0;
};

// The facade of a meeting, driven through MeetingStream.
class QuorviMeetingStream final : public MeetingStream
{
public:
    explicit QuorviMeetingStream(Quorvi& facade) : facade(facade) {}
    void remoteInteractionActived(bool allowed) override;
    void start() override;
    void streamTo(const QString& address, unsigned short port, unsigned int distantId,
                  bool advancedMode) override;
    bool isStreaming() override;

private:
    Quorvi& facade;
};

// The streaming facade that a meeting owns: remote input from the room reaches this desktop
// through the platform's input injection when the user allows it: XTest on X11; on Portal the
// remote desktop of the portal session each stream opens. A facade without a handler would drop
// every event.
std::unique_ptr<Quorvi> createMeetingFacade(CaptureBackend backend = CaptureBackend::X11);
