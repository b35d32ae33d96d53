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

StreamDisplayWindow::StreamDisplayWindow(StreamReceiver& receiver) : m_receiver(receiver)
{
    setTitle(QStringLiteral("room display"));
    resize(960, 540);
    connect(&m_receiver, &StreamReceiver::pictureDecoded, this, [this] {
        if (isExposed()) {
            m_picture = m_receiver.lastPicture();
            update();
        }
    });
    connect(&m_receiver, &StreamReceiver::mousePositionReceived, this, [this](float x, float y) {
        m_mouseX = x;
        m_mouseY = y;
        update();
    });
}

void StreamDisplayWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    if (m_picture.isNull())
        return;
    const QRect target = pictureRect();
    painter.drawImage(target, m_picture);
    if (m_mouseX >= 0 && m_mouseX <= 1 && m_mouseY >= 0 && m_mouseY <= 1) {
        painter.setPen(QPen(Qt::red, 2));
        const QPointF centre(target.left() + m_mouseX * target.width(),
                             target.top() + m_mouseY * target.height());
        painter.drawEllipse(centre, 8, 8);
    }
}

QRect StreamDisplayWindow::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    const QSize shown = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void StreamDisplayWindow::sendInput(const QList<QByteArray>& packets)
{
    for (const QByteArray& packet : packets)
        m_receiver.sendToRole(QStringLiteral("CONTROLS"), packet);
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
    sendInput(StreamWindowInput::pointerPackets(StreamWindowInput::PointerAction::Drag, 0, event->localPos(),
                                                pictureRect()));
}

void StreamDisplayWindow::wheelEvent(QWheelEvent* event)
{
    sendInput(StreamWindowInput::wheelPackets(event->angleDelta().y()));
}

void StreamDisplayWindow::keyPressEvent(QKeyEvent* event)
{
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    sendInput(StreamWindowInput::keyPackets(true, event->key(), event->text(), shortcut));
}

void StreamDisplayWindow::keyReleaseEvent(QKeyEvent* event)
{
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    sendInput(StreamWindowInput::keyPackets(false, event->key(), event->text(), shortcut));
}
