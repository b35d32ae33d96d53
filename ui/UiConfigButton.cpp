/*
 * Builds a button out of three child labels: a square picture, a title and a description. The
 * labels are placed by updateUi from the button's current width and height. Every setter stores
 * its value in a field and then calls updateUi, so the children are rebuilt from the full set of
 * fields each time; resizeEvent does the same after each size change. Mouse presses, moves and
 * releases go first to the parent window, so it can drag itself, and then to a ClickTracker whose
 * release result decides whether onClick runs. Entering the button pushes the application's
 * override cursor at most once, and leaving pops it; the overrideCursorPushed flag keeps pushes
 * and pops paired.
 */
#include "ui/UiConfigButton.h"

#include "ui/UiFreeWindow.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Builds a label style sheet that sets only the text colour, with background-image: none so the
// label draws no background image from a style sheet rule. For example, colorStyle("red") gives
// "QLabel { color : red; background-image: none;  }".
QString colorStyle(const QString& color)
{
    return QStringLiteral("QLabel { color : ") + color + QStringLiteral("; background-image: none;  }");
}

// A size of zero or less leaves the font's size as it was, so the default description size of 0
// keeps the inherited size. Antialiasing is requested in both cases.
void setPointSize(QLabel* label, int pointSize)
{
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    label->setFont(font);
}

} // namespace

// The three children are parented to the button, so they are deleted with it. The first updateUi
// lays them out at whatever size the widget has now, and resizeEvent lays them out again later.
UiConfigButton::UiConfigButton(QWidget* parent)
    : QLabel(parent), picture(new QLabel(this)), titleText(new QLabel(this)),
      descriptionText(new QLabel(this))
{
    picture->setScaledContents(true);
    // Texts from a description file are shown as they are written, never as markup.
    titleText->setTextFormat(Qt::PlainText);
    descriptionText->setTextFormat(Qt::PlainText);
    updateUi();
}

// A button destroyed while hovered would otherwise leave its pointing-hand cursor on the
// application's override-cursor stack.
UiConfigButton::~UiConfigButton()
{
    if (overrideCursorPushed)
        QApplication::restoreOverrideCursor();
}

void UiConfigButton::setImagePath(const QString& path)
{
    imagePath = path;
    // The picture is loaded at its own size; updateUi then stretches it, through scaled contents,
    // into the square it computes.
    picture->setPixmap(UiFreeWindow::getPixmap(path));
    updateUi();
}

void UiConfigButton::setTitle(const QString& text)
{
    title = text;
    updateUi();
}

void UiConfigButton::setDescription(const QString& text)
{
    description = text;
    updateUi();
}

void UiConfigButton::setImageSize(const QSize& size)
{
    imageSize = size;
    updateUi();
}

// Only onClick and enterEvent read this flag. Changing it while the cursor is already over the
// button does not push or pop the cursor until the next enter or leave.
void UiConfigButton::setActive(bool value)
{
    active = value;
    updateUi();
}

void UiConfigButton::setTitleMarginLeft(int margin)
{
    titleMarginLeft = margin;
    updateUi();
}

void UiConfigButton::setTitleMarginTop(int margin)
{
    titleMarginTop = margin;
    updateUi();
}

void UiConfigButton::setDescriptionMarginLeft(int margin)
{
    descriptionMarginLeft = margin;
    updateUi();
}

void UiConfigButton::setDescriptionMarginTop(int margin)
{
    descriptionMarginTop = margin;
    updateUi();
}

void UiConfigButton::setTitleFontSize(int pointSize)
{
    titleFontSize = pointSize;
    updateUi();
}

void UiConfigButton::setDescriptionFontSize(int pointSize)
{
    descriptionFontSize = pointSize;
    updateUi();
}

void UiConfigButton::setTitleFontColor(const QString& color)
{
    titleFontColor = color;
    updateUi();
}

void UiConfigButton::setDescriptionFontColor(const QString& color)
{
    descriptionFontColor = color;
    updateUi();
}

// Held in a QPointer, so once the window is deleted this reads as null and the mouse handlers stop
// forwarding.
void UiConfigButton::setParentWindow(UiFreeWindow* window)
{
    parentWindow = window;
}

// Worked example for a 300×100 button. The side is 80, so the picture sits at (40, 10) and is
// 80×80. With a description, the title gets the top 33 pixels; without one it gets all 100. The
// description box is 66 pixels high and starts at descriptionMarginTop.
void UiConfigButton::updateUi()
{
    const int w = width();
    const int h = height();
    // Truncation toward zero: a button 99 pixels high gives a side of 79, from 79.2.
    const int side = static_cast<int>(0.8f * static_cast<float>(h));
    picture->setGeometry(static_cast<int>(0.4f * static_cast<float>(h)),
                         static_cast<int>(0.1f * static_cast<float>(h)), side, side);

    // With no description, the title is centred vertically in the whole button instead of in its
    // top third.
    const int titleHeight = description.isEmpty() ? h : h / 3;
    titleText->setGeometry(titleMarginLeft, 0, w - titleMarginLeft, titleHeight);
    titleText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleText->setText(title);
    // An empty colour keeps whatever style sheet the label already has, so setting an empty colour
    // does not remove one set earlier.
    if (!titleFontColor.isEmpty())
        titleText->setStyleSheet(colorStyle(titleFontColor));
    setPointSize(titleText, titleFontSize);
    titleText->repaint();

    descriptionText->setGeometry(descriptionMarginLeft, descriptionMarginTop, w - descriptionMarginLeft,
                                 2 * (h / 3));
    descriptionText->setText(description);
    if (!descriptionFontColor.isEmpty())
        descriptionText->setStyleSheet(colorStyle(descriptionFontColor));
    setPointSize(descriptionText, descriptionFontSize);
    descriptionText->setAlignment(Qt::AlignTop);
    descriptionText->repaint();
}

// Virtual, so a subclass can replace what a click does. Here an inactive button drops the click
// without emitting anything.
void UiConfigButton::onClick()
{
    if (active)
        emit clicked();
}

void UiConfigButton::mousePressEvent(QMouseEvent* event)
{
    // The window hears of the press first so that it records the drag start; the tracker then
    // stores the global position it compares against on release.
    if (parentWindow)
        parentWindow->onChildrenMousePress(this, event);
    clicks.press(event->globalPos());
}

void UiConfigButton::mouseMoveEvent(QMouseEvent* event)
{
    // The window moves only while the tracker holds a press, but the tracker is told of every
    // move.
    if (clicks.isPressed() && parentWindow)
        parentWindow->onChildrenMouseMove(this, event);
    clicks.move();
}

void UiConfigButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (parentWindow)
        parentWindow->onChildrenMouseRelease(this, event);
    // The window always ends its drag on release; onClick runs only when the tracker judges the
    // release to be a click.
    if (clicks.release(event->globalPos()))
        onClick();
}

void UiConfigButton::enterEvent(QEvent* event)
{
    // The flag allows at most one push per button, so repeated enter events cannot stack cursors
    // that a single leave would fail to pop.
    if (active && !overrideCursorPushed) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        overrideCursorPushed = true;
    }
    QLabel::enterEvent(event);
}

void UiConfigButton::leaveEvent(QEvent* event)
{
    if (overrideCursorPushed) {
        QApplication::restoreOverrideCursor();
        overrideCursorPushed = false;
    }
    QLabel::leaveEvent(event);
}

void UiConfigButton::resizeEvent(QResizeEvent* event)
{
    // Each resize lays the three children out again from the new size.
    QLabel::resizeEvent(event);
    updateUi();
}
