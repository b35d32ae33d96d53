/*
 * Implements an image button whose picture, caption and delayed tool tip are configured by the
 * window that creates it. The caption is a child label that updateTextLabelSize stretches over the
 * whole button, also reapplying the stored colour style. The picture is shown through
 * setCurrentImage, which loads it at the button's current size. Mouse events go to the parent
 * window for dragging and to a ClickTracker that decides clicks. Hovering drives both the override
 * cursor and a single-shot timer, whose timeout shows the tool tip only if the cursor is still
 * inside.
 */
#include "ui/UiCustomButton.h"

#include "ui/UiFreeWindow.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>

UiCustomButton::UiCustomButton(QWidget* parent)
    : QLabel(parent), caption(new QLabel(this)), toolTipTimer(new QTimer(this))
{
    caption->setTextFormat(Qt::PlainText); // a description text, never markup
    toolTipTimer->setSingleShot(true);
    toolTipTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    toolTipTimer->setInterval(kToolTipDelayMs);
    toolTipTimer->setObjectName(QStringLiteral("toolTipTimer"));
    // The timer restarts on every enter, and leaving does not stop it, so showToolTip checks
    // hovered itself.
    connect(toolTipTimer, &QTimer::timeout, this, &UiCustomButton::showToolTip);
}

UiCustomButton::~UiCustomButton()
{
    // A button that goes while hovered must not leave the hand cursor behind.
    if (overrideCursorPushed)
        QApplication::restoreOverrideCursor();
}

// The first image set becomes the shown one only if nothing is shown yet. image2 and image3 are
// only stored, for the window to switch to later.
void UiCustomButton::setImage1(const QString& path)
{
    image1 = path;
    if (currentImage.isEmpty())
        setCurrentImage(path);
}

void UiCustomButton::setImage2(const QString& path)
{
    image2 = path;
}

void UiCustomButton::setImage3(const QString& path)
{
    image3 = path;
}

void UiCustomButton::setCurrentImage(const QString& path)
{
    currentImage = path;
    // Rendered at the current widget size, so SVG pictures come out at whatever size the button
    // has when this is called.
    setPixmap(UiFreeWindow::getPixmap(path, width(), height()));
}

void UiCustomButton::setContent(const QString& sourceText)
{
    // The source text is the key in the UiFreeWindow translation context, so getContent returns
    // the translated text, not the source.
    caption->setText(QCoreApplication::translate("UiFreeWindow", sourceText.toUtf8().constData()));
}

QString UiCustomButton::getContent() const
{
    return caption->text();
}

void UiCustomButton::setContentAlignement(Qt::AlignmentFlag alignment)
{
    caption->setAlignment(alignment);
}

void UiCustomButton::setFontSize(int pixelSize)
{
    // Sizes of zero or less are ignored, so the caption keeps its current font.
    if (pixelSize <= 0)
        return;
    QFont font = caption->font();
    font.setPixelSize(pixelSize);
    caption->setFont(font);
}

void UiCustomButton::setFontcolor(const QString& color)
{
    // Only stored here; it takes effect on the next updateStyle, which updateTextLabelSize calls.
    captionColor = color;
}

void UiCustomButton::updateTextLabelSize()
{
    caption->setGeometry(0, 0, width(), height());
    updateStyle();
}

void UiCustomButton::updateStyle()
{
    // The style sheet is rebuilt from scratch each time, so an empty colour drops the colour rule,
    // while border:0px is always applied.
    QString style = QStringLiteral("border:0px;");
    if (!captionColor.isEmpty())
        style += QStringLiteral("color : ") + captionColor + QLatin1Char(';');
    caption->setStyleSheet(style);
}

void UiCustomButton::setParentWindow(UiFreeWindow* window)
{
    parentWindow = window;
}

void UiCustomButton::onClick()
{
    emit clicked();
}

void UiCustomButton::mousePressEvent(QMouseEvent* event)
{
    if (parentWindow)
        parentWindow->onChildrenMousePress(this, event);
    clicks.press(event->globalPos());
}

void UiCustomButton::mouseMoveEvent(QMouseEvent* event)
{
    if (clicks.isPressed() && parentWindow)
        parentWindow->onChildrenMouseMove(this, event);
    clicks.move();
}

void UiCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (parentWindow)
        parentWindow->onChildrenMouseRelease(this, event);
    // The window ends its drag on every release, whether or not the tracker counts a click.
    if (clicks.release(event->globalPos()))
        onClick();
}

void UiCustomButton::enterEvent(QEvent* event)
{
    // hovered is set before the timer can start, so any timeout sees the current hover state.
    hovered = true;
    if (activated && !overrideCursorPushed) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        overrideCursorPushed = true;
    }
    QLabel::enterEvent(event);
    // An empty tool tip text never starts the timer, so no tip is shown for it.
    if (!toolTipText.isEmpty())
        toolTipTimer->start();
}

void UiCustomButton::leaveEvent(QEvent* event)
{
    hovered = false;
    if (overrideCursorPushed) {
        QApplication::restoreOverrideCursor();
        overrideCursorPushed = false;
    }
    QLabel::leaveEvent(event);
}

void UiCustomButton::showToolTip()
{
    // A timer started during an earlier hover can fire after the cursor has left; this check drops
    // that tip.
    if (!hovered)
        return;
    // A tool tip takes any text that looks like markup as markup: such a text is escaped.
    QString text = QCoreApplication::translate("UiFreeWindow", toolTipText.toUtf8().constData());
    if (Qt::mightBeRichText(text))
        text = Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
    // With the button named, the tip takes the style sheet of the button's window.
    QToolTip::showText(QCursor::pos() + QPoint(0, 10), text, this);
}
