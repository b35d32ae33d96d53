/*
 * Implements the five-cell room-code field. Key presses, pastes and Backspace change the cell
 * labels, cursorIndex and filledCount. updateUi then lays the cells out across the box's width and
 * moves the cursor picture under the current cell. Typing and erasing go through emitIfChanged,
 * which signals codeChanged only when the joined text differs from the last one sent. Keys the box
 * does not use are forwarded to the owning UiFreeWindow.
 */
#include "ui/UiCodeTextbox.h"

#include "ui/ControlInfo.h"
#include "ui/DescriptionValues.h"
#include "ui/UiFreeWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QString kEmptyCell = QStringLiteral("_");

// The test is ASCII only, so accented letters and characters from other scripts never enter a
// cell.
bool isAsciiLetterOrDigit(ushort ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

} // namespace

UiCodeTextbox* UiCodeTextbox::create(const ControlInfo& scaled, QWidget* parent, UiFreeWindow* window)
{
    auto* box = new UiCodeTextbox(parent);
    box->setGeometry(scaled.x, scaled.y, scaled.width, scaled.height);
    // The record is already scaled, so its geometry is used as it stands. Only the cell margin and
    // width are scaled here by the window's ratio, and a missing window counts as a ratio of 1.
    box->setPixmap(UiFreeWindow::getPixmap(UiFreeWindow::resourcePath(scaled.backgroundImage)));
    const float ratio = window ? window->getSizeRatio() : 1.0f;
    int margin = 0;
    int width = 0;
    // get returns the default 0 for a missing key, and a value that toInteger cannot read leaves
    // the 0 in place.
    DescriptionValues::toInteger(scaled.jsonValue.get("CaracterMargin", 0), margin);
    DescriptionValues::toInteger(scaled.jsonValue.get("CaracterWidth", 0), width);
    box->setCaracterMargin(UiFreeWindow::scaledValue(margin, ratio));
    box->setCaracterWidth(UiFreeWindow::scaledValue(width, ratio));
    std::string cursorImage;
    DescriptionValues::toText(scaled.jsonValue.get("BackgroundCursorImage", ""), cursorImage);
    box->setImageCursorBackground(UiFreeWindow::resourcePath(cursorImage));
    box->setUiFreeWindow(window);
    box->updateUi();
    return box;
}

UiCodeTextbox::UiCodeTextbox(QWidget* parent) : QLabel(parent), cursor(new QLabel(this))
{
    cursor->setScaledContents(true);
    for (QLabel*& label : cells) {
        label = new QLabel(kEmptyCell, this);
        label->setScaledContents(true);
    }
    setScaledContents(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void UiCodeTextbox::setUiFreeWindow(UiFreeWindow* freeWindow)
{
    window = freeWindow;
}

void UiCodeTextbox::setImageCursorBackground(const QString& path)
{
    cursor->setPixmap(UiFreeWindow::getPixmap(path));
}

void UiCodeTextbox::updateUi()
{
    // The width is divided as integers before the conversion to float. A 250-pixel box gives 50
    // per cell, 40 for the character and 10 of margin, so cell i starts at (i+1)·10 + i·40, from
    // 10 up to 210, and the last cell ends at 250.
    const float cellSpan = static_cast<float>(width() / kCellCount);
    caracterWidth = static_cast<int>(0.8f * cellSpan);
    caracterMargin = static_cast<int>(cellSpan * 0.2f);
    const int h = height();
    for (int i = 0; i < kCellCount; ++i) {
        QLabel* label = cells.at(static_cast<size_t>(i));
        label->setGeometry((i + 1) * caracterMargin + i * caracterWidth, 0, caracterWidth, h);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { color : white  }"));
        // Boxes 20 pixels high or less keep their current font size.
        if (h - 20 > 0) {
            QFont font = label->font();
            font.setPixelSize(h - 20);
            label->setFont(font);
        }
    }
    // The cursor takes the current cell's rectangle and is shown only while the box has focus; the
    // focus handlers call this again to refresh it.
    cursor->setGeometry(cells.at(static_cast<size_t>(cursorIndex))->geometry());
    cursor->setVisible(hasFocus());
}

QString UiCodeTextbox::getCode() const
{
    QString code;
    for (const QLabel* label : cells)
        code += label->text();
    return code;
}

void UiCodeTextbox::reset()
{
    for (QLabel* label : cells)
        label->setText(kEmptyCell);
    cursorIndex = 0;
    filledCount = 0;
    updateUi();
}

bool UiCodeTextbox::isEmptyCell(int index) const
{
    return cells.at(static_cast<size_t>(index))->text() == kEmptyCell;
}

void UiCodeTextbox::emitIfChanged()
{
    const QString code = getCode();
    if (code == lastEmittedCode)
        return;
    lastEmittedCode = code;
    emit codeChanged(code);
}

void UiCodeTextbox::typeCharacter(ushort ch)
{
    // filledCount grows only when an empty cell is filled; overwriting a filled cell leaves it
    // unchanged.
    if (isEmptyCell(cursorIndex))
        ++filledCount;
    cells.at(static_cast<size_t>(cursorIndex))->setText(QString(QChar(ch)).toUpper());
    // On the last cell the cursor stays put, so further characters overwrite the fifth.
    if (cursorIndex < kCellCount - 1)
        ++cursorIndex;
    emitIfChanged();
}

QString UiCodeTextbox::codeCharacters(const QString& text)
{
    QString characters;
    for (const QChar c : text) {
        if (isAsciiLetterOrDigit(c.unicode()))
            characters += c.toUpper();
        // Scanning stops at five characters: "ab-12 c9x" gives "AB12C".
        if (characters.size() == kCellCount)
            break;
    }
    return characters;
}

void UiCodeTextbox::paste(QClipboard::Mode mode)
{
    const QString characters = codeCharacters(QGuiApplication::clipboard()->text(mode));
    if (characters.isEmpty())
        return;
    // A whole code replaces what the box holds; a shorter piece is typed at the cursor.
    if (characters.size() == kCellCount) {
        for (QLabel* label : cells)
            label->setText(kEmptyCell);
        cursorIndex = 0;
        filledCount = 0;
    }
    // Each character goes through typeCharacter, so a paste may emit codeChanged once for each
    // step that changes the code.
    for (const QChar c : characters)
        typeCharacter(c.unicode());
    updateUi();
}

void UiCodeTextbox::mouseReleaseEvent(QMouseEvent* event)
{
    // This applies only where the platform has an X-style selection; elsewhere the middle button
    // gets the label's default handling.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        paste(QClipboard::Selection);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void UiCodeTextbox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) { // Ctrl+V, Shift+Insert
        paste(QClipboard::Clipboard);
        return;
    }
    const QString text = event->text();
    // Only characters below 256 are kept. Anything else becomes 0, which is not a letter or digit
    // and is therefore forwarded.
    const ushort ch = !text.isEmpty() && text.at(0).unicode() < 256 ? text.at(0).unicode() : 0;

    switch (event->key()) {
    case Qt::Key_Right:
        // Moving right needs a filled current cell, so the filled cells always form a prefix and
        // the cursor never passes the first empty one.
        if (cursorIndex < kCellCount - 1 && !isEmptyCell(cursorIndex))
            ++cursorIndex;
        updateUi();
        return;
    case Qt::Key_Left:
        if (cursorIndex > 0)
            --cursorIndex;
        updateUi();
        return;
    case Qt::Key_Backspace:
        if (cursorIndex == filledCount) { // on the first empty cell: step back, erase nothing
            if (cursorIndex > 0)
                --cursorIndex;
            updateUi();
            return;
        }
        if (cursorIndex == filledCount - 1) { // on the last filled cell: erase it
            // The cursor stays on the erased cell, so the next key fills it again (stepping
            // back would make the next key overwrite the character before).
            cells.at(static_cast<size_t>(cursorIndex))->setText(kEmptyCell);
            filledCount = qMax(0, filledCount - 1);
            emitIfChanged();
            updateUi();
            return;
        }
        break; // its text is no letter or digit: it goes to the window below
    default:
        break;
    }

    // Everything that is not an ASCII letter or digit, Enter and Escape included, goes to the
    // window; when there is no window it is dropped.
    if (!isAsciiLetterOrDigit(ch)) {
        if (window)
            window->sendKeyPress(event);
        return;
    }
    typeCharacter(ch);
    updateUi();
}

void UiCodeTextbox::resizeEvent(QResizeEvent*)
{
    updateUi();
}

void UiCodeTextbox::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    updateUi();
}

void UiCodeTextbox::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    updateUi();
}
