#pragma once

#include "ui/UiFreeWindow.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QTextEdit;
class UiCustomButton;

namespace Plivora::Advanced {

// The sticky note that the user writes from the toolbar's upload fan: a text of at most 102
// counted characters (a line feed counts 20) on a sheet of one of nine colours, with one of nine
// optional tags. Keys that would overflow the note are swallowed and shake the counter; a paste
// that overflows is cut. Validating or closing hides the window and emits closed(); the note
// stays only when validated, and the toolbar then sends getNote(). Created once and hidden
// between uses. GUI thread only.
class UiNoteWindowAdvanced : public UiFreeWindow
{
    Q_OBJECT

public:
    // Milliseconds of a steady clock; the counter's shake is timed with it.
    using Clock = std::function<qint64()>;

    // A top-level window: the parent is not used.
    explicit UiNoteWindowAdvanced(QWidget* parent = nullptr);
    ~UiNoteWindowAdvanced() override;

    // Empties the note, its tag and the editor and shows the colours; with true the colour goes
    // back to yellow as well.
    void reset(bool resetColour);
    bool noteHasBeenWritten() const { return !noteText.isEmpty(); }
    // The note as the room reads it: colour code, tag code ("#tag=0" without tag), text.
    QString getNote() const;

    QString getColorName() const { return colorName; }
    QString getTagName() const { return tagName; }
    bool isColorMode() const { return colorMode; }
    bool isShaking() const { return shakeTimer.isActive(); }
    void setClock(Clock clock) { this->clock = std::move(clock); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void onUiLoaded() override;

signals:
    void closed();

public slots:
    void stlButtonValidationClicked();
    void stlButtonCloseClicked();
    void stlButtonColorModeClicked();
    void stlButtonTagModeClicked();
    void stlButtonColorClicked();
    void stlButtonTagClicked();
    void updateUi();
    void onTextChanged();
    void timerAction();
    void setVisibleColorButton(bool visible);
    void setVisibleTagButton(bool visible);

private:
    bool keyRefused(const QKeyEvent& event) const;
    void startShake();
    void applyTypingColour();
    void showImage(const char* button, bool second);

    QTextEdit* editor = nullptr;
    QLabel* counter = nullptr;
    QLabel* background = nullptr;

    QString noteText; // the last accepted content of the editor
    QString colorName;
    QString tagName; // empty: no tag
    bool colorMode = true;
    int countedLength = 0;
    int lineFeeds = 0;
    QColor textColour = Qt::white;
    bool inInputMethodQuery = false;

    QTimer shakeTimer;
    Clock clock;
    qint64 shakeStartMs = 0;
    QPoint counterRest;
};

} // namespace Plivora::Advanced
