#pragma once

#include <QImage>
#include <QRasterWindow>

class StreamReceiver;

// Shows the decoded stream as a room display would, with the client's mouse position as a
// ring. Clicks, drags, wheel turns and keys on the picture go to the clients as remote-input
// events, as a room's touch display sends them. Follows one receiver; lives on the GUI thread.
class StreamDisplayWindow : public QRasterWindow
{
public:
    explicit StreamDisplayWindow(StreamReceiver& source);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Where the picture is drawn: scaled to the window, centred, its proportions kept.
    QRect pictureRect() const;
    void sendInput(const QList<QByteArray>& packets);

    StreamReceiver& receiver;
    QImage picture;
    float mouseX = -1;
    float mouseY = -1;
};
