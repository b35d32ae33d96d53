#include "emulator/StreamDisplayWindow.h"

#include "emulator/StreamReceiver.h"

#include <QPainter>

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
    const QSize shown = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.drawImage(target, m_picture);
    if (m_mouseX >= 0 && m_mouseX <= 1 && m_mouseY >= 0 && m_mouseY <= 1) {
        painter.setPen(QPen(Qt::red, 2));
        const QPointF centre(target.left() + m_mouseX * target.width(),
                             target.top() + m_mouseY * target.height());
        painter.drawEllipse(centre, 8, 8);
    }
}
