#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

class PortalScreenSession;

// The screen as the portal's PipeWire stream shows it. A thread of PipeWire's own receives the
// frames, checks every buffer and keeps the latest good picture (in blue, green, red, unused
// order); capture() hands out a copy of it, so a static screen, which sends no frames, still
// gives the last picture at whatever rate the caller asks. Desktop coordinates are those of
// the stream (its position from the portal). The session stays open while the capture lives.
class PipeWireScreenCapture : public ScreenCapture
{
public:
    // Connects to the started session's stream; null when PipeWire cannot be reached.
    static std::unique_ptr<PipeWireScreenCapture> open(std::shared_ptr<PortalScreenSession> session);
    // A node on a PipeWire connection the caller opened (the descriptor is taken over, also on
    // failure), its pictures placed at streamPosition on the desktop: the compositor's own
    // screen-cast, which the test tools read without the portal.
    static std::unique_ptr<PipeWireScreenCapture> openNode(int descriptor, quint32 node,
                                                           QPoint streamPosition);
    ~PipeWireScreenCapture() override;

    ScreenPixels capture(const QRect& desktopRect) override;
    std::optional<QRegion> changesSinceLastCapture(const QRect& desktopRect) override;

    struct Stream;

private:
    PipeWireScreenCapture() = default;

    std::shared_ptr<PortalScreenSession> session; // none for a node opened directly
    QPoint streamPosition;
    std::unique_ptr<Stream> stream;
    std::vector<unsigned char> picture; // the copy capture() handed out last
    int pictureWidth = 0;
    int pictureHeight = 0;
    quint64 capturedFrame = 0; // the frame number of that copy; 0: none yet
};

// The capture of a started portal session's stream; null when PipeWire cannot be reached.
std::unique_ptr<ScreenCapture> createPortalScreenCapture(std::shared_ptr<PortalScreenSession> session);
