/*
 * Draws the receiver's latest decoded picture in the window, scaled to fit, and turns local mouse,
 * wheel and key events into remote-input packets. The receiver's pictureDecoded signal copies the
 * picture only while the window is exposed, and mousePositionReceived stores the client's pointer
 * fractions; both ask for a repaint. Each input handler passes its event and the current
 * pictureRect() to StreamWindowInput, and sendInput sends the resulting packets to the CONTROLS
 * connections. Until the first picture arrives, pictureRect() is an empty rectangle, so pointer
 * packets are built against it.
 */
#include "emulator/StreamDisplayWindow.h"

#include "emulator/StreamReceiver.h"
#include "emulator/StreamWindowInput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Index of the room's button for a Qt button; -1 for the others.
int roomButton(Qt::MouseButton button)
{
    // Maps Qt buttons onto the room's numbering, which matches StreamInputEvents::MouseButton:
    // left 0, middle 1, right 2. Any other button, such as back or forward, gets -1.
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::MiddleButton:
        return 1;
    case Qt::RightButton:
        return 2;
    default:
        return -1;
    }
}

} // namespace

StreamDisplayWindow::StreamDisplayWindow(StreamReceiver& source) : receiver(source)
{
    setTitle(QStringLiteral("room display"));
    resize(960, 540);
    // Copying only while exposed skips fetching the picture for a hidden or minimised window. The
    // first picture decoded after the window reappears fills it in again.
    connect(&receiver, &StreamReceiver::pictureDecoded, this, [this] {
        if (isExposed()) {
            picture = receiver.lastPicture();
            update();
        }
    });
    // The values are fractions of the streamed screen. paintEvent draws the ring only when both
    // lie in 0..1, so the initial -1 keeps it hidden until the client reports a position.
    connect(&receiver, &StreamReceiver::mousePositionReceived, this, [this](float x, float y) {
        mouseX = x;
        mouseY = y;
        update();
    });
}

void StreamDisplayWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black fills the bars that the aspect-preserving fit leaves around the picture.
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    if (picture.isNull())
        return;
    const QRect target = pictureRect();
    painter.drawImage(target, picture);
    if (mouseX >= 0 && mouseX <= 1 && mouseY >= 0 && mouseY <= 1) {
        painter.setPen(QPen(Qt::red, 2));
        // Example: with a 960x540 target at (0,0) and a mouse at (0.5, 0.25), the ring centre is
        // at (480, 135).
        const QPointF centre(target.left() + mouseX * target.width(),
                             target.top() + mouseY * target.height());
        painter.drawEllipse(centre, 8, 8);
    }
}

QRect StreamDisplayWindow::pictureRect() const
{
    if (picture.isNull())
        return QRect();
    // Example: a 1920x1080 picture in a 1000x700 window scales to 1000x562 and is placed at (0,
    // 69).
    const QSize shown = picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void StreamDisplayWindow::sendInput(const QList<QByteArray>& packets)
{
    // Each packet goes to every session whose role is CONTROLS; with no such session open, the
    // input goes nowhere.
    for (const QByteArray& packet : packets)
        receiver.sendToRole(QStringLiteral("CONTROLS"), packet);
}

void StreamDisplayWindow::mousePressEvent(QMouseEvent* event)
{
    sendInput(StreamWindowInput::pointerPackets(StreamWindowInput::PointerAction::Press,
                                                roomButton(event->button()), event->localPos(),
                                                pictureRect()));
}

void StreamDisplayWindow::mouseReleaseEvent(QMouseEvent* event)
{
    sendInput(StreamWindowInput::pointerPackets(StreamWindowInput::PointerAction::Release,
                                                roomButton(event->button()), event->localPos(),
                                                pictureRect()));
}

void StreamDisplayWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return; // a touch display reports motion only while touched
    // Drags always pass button 0, whichever button is actually held.
    sendInput(StreamWindowInput::pointerPackets(StreamWindowInput::PointerAction::Drag, 0, event->localPos(),
                                                pictureRect()));
}

void StreamDisplayWindow::wheelEvent(QWheelEvent* event)
{
    // Only the vertical part of the wheel turn is passed on.
    sendInput(StreamWindowInput::wheelPackets(event->angleDelta().y()));
}

void StreamDisplayWindow::keyPressEvent(QKeyEvent* event)
{
    // The shortcut flag is set when Ctrl or Alt is held; Shift alone does not set it.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    sendInput(StreamWindowInput::keyPackets(true, event->key(), event->text(), shortcut));
}

void StreamDisplayWindow::keyReleaseEvent(QKeyEvent* event)
{
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    sendInput(StreamWindowInput::keyPackets(false, event->key(), event->text(), shortcut));
}
