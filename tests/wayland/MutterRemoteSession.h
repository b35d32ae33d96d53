#pragma once
// A person at the private test session's desktop, played through the compositor's own
// remote-desktop interface (org.gnome.Mutter.RemoteDesktop with a screen-cast session beside it):
// absolute pointer positions on its recording of the 1920x1080 monitor, clicks, keys (keysyms),
// and the monitor's picture as that recording shows it. For the session's tools only: the
// client itself speaks to the desktop's portal. Failures are printed on standard error with
// the tool's name and returned as false.
#include "platform/ScreenCapture.h"

#include <QDBusInterface>
#include <QObject>
#include <QPoint>
#include <QVector>

#include <memory>

class PipeWireScreenCapture;

// A click at a point of the monitor, or a key (keysym) when keysym is not 0.
struct DesktopStep
{
    int x = 0;
    int y = 0;
    quint32 keysym = 0;
};

// Prints "<tool>: what" on standard error; false.
bool desktopToolFailure(const QString& what);

// Receives the node id the compositor gives the monitor's stream once the session started.
class StreamNodeWatch : public QObject
{
    Q_OBJECT

public:
    quint32 node = 0;

public slots:
    void added(uint pipeWireNode)
    {
        node = pipeWireNode;
        emit arrived();
    }

signals:
    void arrived();
};

class MutterRemoteSession
{
public:
    MutterRemoteSession();
    ~MutterRemoteSession();

    // Creates and starts the session and opens its recording of the monitor.
    bool start();

    // Each step: the pointer moves there (a key step leaves it), then the button or the key is
    // pressed and released; pauseMs after each step.
    bool perform(const QVector<DesktopStep>& steps, unsigned long pauseMs);
    bool click(const QPoint& point) { return perform({{point.x(), point.y(), 0}}, 50); }
    bool key(quint32 keysym) { return perform({{0, 0, keysym}}, 20); }
    // Each character as its keysym (the compositor adds Shift where the keymap needs it).
    bool type(const QString& text);

    // The picture once it shows what the last steps did. The stream sends a picture only when
    // the screen changes: the pointer, drawn into it, moves by a pixel in a corner, which also
    // keeps it off what the picture is read for. Null when the stream sends none.
    ScreenPixels settledPicture();
    bool savePicture(const QString& file);

    // Ends the session; the destructor does it too.
    void stop();

private:
    bool moveTo(const QPoint& point);

    std::unique_ptr<QDBusInterface> session;
    QString stream;
    std::unique_ptr<PipeWireScreenCapture> capture;
    StreamNodeWatch nodeWatch;
    bool parkedRight = false;
    bool started = false;
};
