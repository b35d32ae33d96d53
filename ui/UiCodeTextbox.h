#pragma once

#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <array>

class UiFreeWindow;
struct ControlInfo;

// The room-code field: five cells over a background picture, "_" in each empty cell and a
// cursor picture under the current cell. It takes ASCII letters and digits only, shows them in
// upper case and signals the whole five-character text (empty cells as "_") whenever it
// changes. Keys it does not use go to its window's sendKeyPress. A paste (Ctrl+V, Shift+Insert,
// middle button for the X selection) types the letters and digits of the pasted text, at most
// five; five of them replace the whole code. GUI thread only.
class UiCodeTextbox : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kCellCount = 5;

    explicit UiCodeTextbox(QWidget* parent = nullptr);

    // The box of a "UiTextboxCode" record (already scaled by the window's ratio): background
    // at its own size, cell sizes and cursor picture from the record, keys to the window.
    static UiCodeTextbox* create(const ControlInfo& scaled, QWidget* parent, UiFreeWindow* window);

    void setUiFreeWindow(UiFreeWindow* window);
    void setImageCursorBackground(const QString& path);
    void setCaracterWidth(int width) { caracterWidth = width; }
    void setCaracterMargin(int margin) { caracterMargin = margin; }
    int getCaracterWidth() const { return caracterWidth; }
    int getCaracterMargin() const { return caracterMargin; }
    int getCursorIndex() const { return cursorIndex; }
    QLabel* cell(int index) const { return cells.at(static_cast<size_t>(index)); }
    QLabel* cursorLabel() const { return cursor; }

    void updateUi();
    // The five cells, "_" for the empty ones.
    QString getCode() const;
    // Every cell empty and the cursor on the first; no signal.
    void reset();
    // The ASCII letters and digits of a pasted text, upper-cased, at most five.
    static QString codeCharacters(const QString& text);

signals:
    void codeChanged(const QString& pCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool isEmptyCell(int index) const;
    void emitIfChanged();
    void typeCharacter(ushort ch);
    void paste(QClipboard::Mode mode);

    QPointer<UiFreeWindow> window;
    QLabel* cursor = nullptr; // created first, so the cells lie above it
    std::array<QLabel*, kCellCount> cells{};
    int filledCount = 0;
    int caracterWidth = 0;
    int caracterMargin = 0;
    int cursorIndex = 0;
    QString lastEmittedCode;
};
