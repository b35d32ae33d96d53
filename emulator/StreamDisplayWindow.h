#pragma once

#include <QImage>
#include <QRasterWindow>

class StreamReceiver;

// Shows the decoded stream as a room display would, with the client's mouse position as a
// ring. Follows one receiver; lives on the GUI thread.
class StreamDisplayWindow : public QRasterWindow
{
public:
    explicit StreamDisplayWindow(StreamReceiver& receiver);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StreamReceiver& m_receiver;
    QImage m_picture;
    float m_mouseX = -1;
    float m_mouseY = -1;
};
