// moving-pattern: a full-screen window painted over a static checkerboard, with the paint time
// drawn as a block pattern at (16, 16) so that a room can tell how old a decoded picture is.
// The benchmark of the screen stream runs it on its X server, in one of three modes:
//   moving (default)  a large box moves at 60 Hz;
//   still             nothing changes after the first picture;
//   typing            a line of text is typed, a character every 150 ms, behind a cursor that
//                     blinks once a second: the small changes of someone taking notes.
// The time stamp is repainted with every change, and only then.
#include "emulator/StreamTimestampPattern.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

constexpr QPoint TimestampOrigin(16, 16);
constexpr int BoxWidth = 480;
constexpr int BoxHeight = 320;
constexpr int CellPixels = 32;
const QString TypedLine = QStringLiteral("Minutes: the room agrees to ship the next release on Friday.");
const QRect TextRect(64, 96, 1100, 40);
constexpr int TypingIntervalMs = 150;
constexpr int BlinkIntervalMs = 500; // on and off: once a second

enum class Mode
{
    Moving,
    Still,
    Typing,
};

class MovingPatternWindow : public QRasterWindow
{
public:
    explicit MovingPatternWindow(Mode chosen) : mode(chosen)
    {
        setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        timer.setTimerType(Qt::PreciseTimer);
        if (mode == Mode::Moving) {
            connect(&timer, &QTimer::timeout, this, [this] {
                ++step;
                // Only what changes is repainted: the moving box's old and new places and the stamp.
                QRegion dirty(boxAt(step - 1));
                dirty += boxAt(step);
                update(dirty + stampRect());
            });
            timer.start(1000 / 60);
        } else if (mode == Mode::Typing) {
            connect(&timer, &QTimer::timeout, this, [this] {
                ++step;
                typed = (typed + 1) % (TypedLine.size() + 1);
                cursorShown = (step * TypingIntervalMs / BlinkIntervalMs) % 2 == 0;
                update(QRegion(TextRect) + stampRect());
            });
            timer.start(TypingIntervalMs);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // A static checkerboard behind, so the encoder sees detail everywhere; only the cells
        // of the repainted area are filled.
        const QRect area = event->rect();
        for (int y = area.top() / CellPixels * CellPixels; y <= area.bottom(); y += CellPixels) {
            for (int x = area.left() / CellPixels * CellPixels; x <= area.right(); x += CellPixels)
                painter.fillRect(QRect(x, y, CellPixels, CellPixels),
                                 ((x + y) / CellPixels) % 2 ? QColor(40, 60, 90) : QColor(200, 190, 170));
        }
        if (mode == Mode::Moving) {
            const QRect box = boxAt(step);
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, QColor::fromHsv((step * 3) % 360, 200, 230));
            gradient.setColorAt(1, QColor::fromHsv((step * 3 + 180) % 360, 200, 120));
            painter.fillRect(box, gradient);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, QString::number(step));
        } else if (mode == Mode::Typing) {
            painter.fillRect(TextRect, Qt::white);
            painter.setPen(Qt::black);
            QFont font = painter.font();
            font.setPixelSize(24);
            painter.setFont(font);
            const QRect textArea = TextRect.adjusted(8, 0, -8, 0);
            const QString text = TypedLine.left(typed);
            painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
            if (cursorShown) {
                const int x = textArea.left() + painter.fontMetrics().horizontalAdvance(text);
                painter.fillRect(QRect(x + 1, TextRect.top() + 6, 2, TextRect.height() - 12), Qt::black);
            }
        }
        StreamTimestampPattern::paint(painter, TimestampOrigin,
                                      quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu));
    }

private:
    static QRect stampRect()
    {
        return QRect(TimestampOrigin,
                     QSize(StreamTimestampPattern::kWidthPixels, StreamTimestampPattern::kBlockPixels));
    }

    QRect boxAt(int at) const
    {
        const int rangeX = qMax(1, width() - BoxWidth);
        const int rangeY = qMax(1, height() - BoxHeight - 64);
        const int x = (at * 13) % (2 * rangeX);
        const int y = (at * 7) % (2 * rangeY);
        return QRect(x < rangeX ? x : 2 * rangeX - x, 64 + (y < rangeY ? y : 2 * rangeY - y), BoxWidth,
                     BoxHeight);
    }

    const Mode mode;
    QTimer timer;
    int step = 0;
    int typed = 0;
    bool cursorShown = true;
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    Mode mode = Mode::Moving;
    const QStringList arguments = app.arguments();
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments.at(1) != QLatin1String("--mode=moving") &&
                                 arguments.at(1) != QLatin1String("--mode=still") &&
                                 arguments.at(1) != QLatin1String("--mode=typing"))) {
        std::fprintf(stderr, "usage: moving-pattern [--mode=moving|still|typing]\n");
        return 2;
    }
    if (arguments.size() == 2)
        mode = arguments.at(1) == QLatin1String("--mode=still")    ? Mode::Still
               : arguments.at(1) == QLatin1String("--mode=typing") ? Mode::Typing
                                                                   : Mode::Moving;
    MovingPatternWindow window(mode);
    // A Wayland desktop places windows itself: full screen is the only way to the top-left corner.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        window.showFullScreen();
    else
        window.show();
    return app.exec();
}
