#pragma once

#include "input/MacOSKeyCodeHelper.h"
#include "input/RemoteInputHandler.h"
#include "platform/InputBackendEvents.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class InputBackend;
struct MouseEventPacket;

// Turns the room's remote-input packets into input events of this desktop: maps the room's
// fractions onto the streamed screen, keeps the button, double-click and modifier state, and
// maps the room's key codes. The events go to an InputBackend.
//
// Threads: constructed on the GUI thread; the handlers run on the stream manager's thread, one
// packet at a time, so their state needs no lock. setCapturedScreenName() runs on the GUI
// thread meanwhile: the capture rectangle and size are read and written as a whole under
// captureLock. Button and modifier state persist across streams.
class MouseKeyboard : public QObject, public RemoteInputHandler
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Two presses at most this far apart make a double click.
    static constexpr std::chrono::milliseconds kDoubleClickInterval{199};
    // Wheel amount of the room per line.
    static constexpr float kWheelUnitsPerLine = 60.0f;

    static const std::array<PointerButton, 3> QUORVI_TO_MACOS_BUTTON;
    static const std::array<PointerEventType, 3> QUORVI_TO_MACOS_EVENT_DOWN;
    static const std::array<PointerEventType, 3> QUORVI_TO_MACOS_EVENT_UP;
    static const std::array<PointerEventType, 3> QUORVI_TO_MACOS_EVENT_DRAGGED;

    // Injects through the platform's backend, timed by the steady clock.
    MouseKeyboard();
    MouseKeyboard(std::unique_ptr<InputBackend> backend, Clock clock);
    ~MouseKeyboard() override;

    void setCapturedScreenName(const QString& screenName) override;
    void setCaptureSize(int width, int height);
    // Geometry of the streamed screen in desktop coordinates, and its size as capture size.
    void setCapturedScreenRect(const QRect& rect);

    void handleMouseEvent(const QByteArray& packet, bool relative) override;
    void handleKeyboardEvent(const QByteArray& packet) override;
    void handleTouchEvent(const QByteArray& packet) override;

    bool getTouchEnabled() const { return touchEnabled; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    QPointF mapOntoCapturedScreen(float x, float y);
    void handleRelease(const MouseEventPacket& packet, const std::function<QPointF()>& position);
    void handlePress(const MouseEventPacket& packet, const std::function<QPointF()>& position);
    void handleWheel(const MouseEventPacket& packet);
    void handleMove(const std::function<QPointF()>& position);
    void postKey(KeyDirection direction, KeyEvent event);

    std::unique_ptr<InputBackend> backend;
    Clock clock;
    QHash<quint16, SpecialKey> mSpecialKeysToMacKeyCode;

    std::mutex captureLock; // guards the next three fields
    int captureWidth = 0;
    int captureHeight = 0;
    QRect capturedScreenRect{0, 0, 0, 0};

    qint32 pointerId = -1;
    QString capturedScreenName;
    bool touchEnabled = false;
    std::array<bool, 3> buttonPressed{{false, false, false}};
    // Time of the last press that did not complete a double click; none right after a double
    // click, so that a third quick press counts as a first click again.
    std::optional<TimePoint> lastPressTime;
    bool doubleClickPending = false;
    MacOSKeyCodeHelper letterTable;
    bool commandHeld = false;
    bool optionHeld = false;
    bool shiftHeld = false;
};
