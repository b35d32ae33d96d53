// moving-pattern: a full-screen window whose content moves at 60 Hz, with the paint time
// drawn as a block pattern at (16, 16) so that a room can tell how old a decoded picture is.
// The benchmark of the screen stream runs it on its X server.
#include "emulator/StreamTimestampPattern.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

namespace {

constexpr QPoint TimestampOrigin(16, 16);
constexpr int BoxWidth = 480;
constexpr int BoxHeight = 320;

class MovingPatternWindow : public QRasterWindow
{
public:
    MovingPatternWindow()
    {
        setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_step;
            // Only what changes is repainted: the moving box's old and new places and the stamp.
            QRegion dirty(boxAt(m_step - 1));
            dirty += boxAt(m_step);
            dirty += QRect(TimestampOrigin,
                           QSize(StreamTimestampPattern::kWidthPixels, StreamTimestampPattern::kBlockPixels));
            update(dirty);
        });
        m_timer.start(1000 / 60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A static checkerboard behind, so the encoder sees detail everywhere.
        for (int y = 0; y < height(); y += 32) {
            for (int x = 0; x < width(); x += 32)
                painter.fillRect(QRect(x, y, 32, 32),
                                 ((x + y) / 32) % 2 ? QColor(40, 60, 90) : QColor(200, 190, 170));
        }
        const QRect box = boxAt(m_step);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, QColor::fromHsv((m_step * 3) % 360, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((m_step * 3 + 180) % 360, 200, 120));
        painter.fillRect(box, gradient);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QString::number(m_step));
        StreamTimestampPattern::paint(painter, TimestampOrigin,
                                      quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu));
    }

private:
    QRect boxAt(int step) const
    {
        const int rangeX = qMax(1, width() - BoxWidth);
        const int rangeY = qMax(1, height() - BoxHeight - 64);
        const int x = (step * 13) % (2 * rangeX);
        const int y = (step * 7) % (2 * rangeY);
        return QRect(x < rangeX ? x : 2 * rangeX - x, 64 + (y < rangeY ? y : 2 * rangeY - y), BoxWidth,
                     BoxHeight);
    }

    QTimer m_timer;
    int m_step = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    MovingPatternWindow window;
    window.show();
    return app.exec();
}
