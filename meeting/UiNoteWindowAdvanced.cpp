#include "meeting/UiNoteWindowAdvanced.h"

#include "meeting/CounterShake.h"
#include "meeting/NoteLook.h"
#include "meeting/NoteText.h"
#include "ui/UiCustomButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>

#include <chrono>

namespace Plivora::Advanced {

namespace {
const char* const colorNameProperty = "colorName";
const char* const tagNameProperty = "tagName";
constexpr int editorPointSize = 12;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isReturn(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keys that never add to the note: always let through, so a full note can still be edited.
bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}
} // namespace

UiNoteWindowAdvanced::UiNoteWindowAdvanced(QWidget*)
    : UiFreeWindow(nullptr), colorName(NoteLook::defaultColour)
{
    setObjectName(QStringLiteral("PlivoraWidgetForm"));
    // Closing it ends a note or a link, never the client, even with no other window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    clock = steadyMs;
    shakeTimer.setInterval(CounterShake::stepMs);
    shakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&shakeTimer, &QTimer::timeout, this, &UiNoteWindowAdvanced::timerAction);
    setUiName(QStringLiteral("UiNoteWindowAdvanced"));
    loadUi();
}

UiNoteWindowAdvanced::~UiNoteWindowAdvanced()
{
    // The editor outlives this part of the window: what it reports on its way out (its focus
    // leaving as the window hides) must not reach a window that is no longer one.
    if (editor) {
        editor->removeEventFilter(this);
        disconnect(editor, nullptr, this, nullptr);
    }
}

void UiNoteWindowAdvanced::onUiLoaded()
{
    editor = getControl<QTextEdit>(QStringLiteral("MainText"));
    counter = getControl<QLabel>(QStringLiteral("CharacterCounter"));
    background = getControl<QLabel>(QStringLiteral("BackgroundColor"));
    if (!editor || !counter || !background) {
        qWarning("note window: the description lacks its text, counter or sheet");
        return;
    }
    QFont font = editor->font();
    font.setPointSize(editorPointSize);
    editor->setFont(font);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setAcceptRichText(false);

    for (const NoteLook::Colour& colour : NoteLook::colours) {
        if (QWidget* button = getControlByName(QLatin1String(colour.button)))
            button->setProperty(colorNameProperty, QLatin1String(colour.name));
    }
    for (const NoteLook::Tag& tag : NoteLook::tags) {
        if (QWidget* button = getControlByName(QLatin1String(tag.button)))
            button->setProperty(tagNameProperty, QLatin1String(tag.name));
    }
    counterRest = counter->pos();
    connect(editor, &QTextEdit::textChanged, this, &UiNoteWindowAdvanced::onTextChanged);
    textColour = Qt::white;
    updateUi();
    onTextChanged(); // an empty editor may not report a change: the counter shows 102 from the start
    editor->installEventFilter(this);
}

QString UiNoteWindowAdvanced::getNote() const
{
    const NoteLook::Colour* colour = NoteLook::colour(colorName);
    const NoteLook::Tag* tag = NoteLook::tag(tagName);
    return NoteText::roomText(QLatin1String(colour ? colour->code : ""),
                              QLatin1String(tag ? tag->code : NoteLook::noTagCode), noteText);
}

void UiNoteWindowAdvanced::reset(bool resetColour)
{
    noteText.clear();
    if (resetColour)
        colorName = QLatin1String(NoteLook::defaultColour);
    countedLength = 0;
    lineFeeds = 0;
    tagName.clear();
    colorMode = true;
    if (editor) {
        applyTypingColour();
        editor->clear();
    }
    updateUi();
}

void UiNoteWindowAdvanced::showImage(const char* name, bool second)
{
    if (auto* button = getControl<UiCustomButton>(QLatin1String(name)))
        button->setCurrentImage(second ? button->getImage2() : button->getImage1());
}

void UiNoteWindowAdvanced::updateUi()
{
    if (!editor)
        return;
    showImage("ColorButton", false);
    showImage("TagButton", false);
    for (const NoteLook::Colour& colour : NoteLook::colours)
        showImage(colour.button, false);
    for (const NoteLook::Tag& tag : NoteLook::tags)
        showImage(tag.button, false);

    const int caret = editor->textCursor().position();
    const bool hadText = !editor->toPlainText().isEmpty();

    if (colorMode) {
        showImage("ColorButton", true);
        setVisibleColorButton(true);
        setVisibleTagButton(false);
        if (const NoteLook::Colour* colour = NoteLook::colour(colorName)) {
            textColour = QColor(QLatin1String(colour->textColour));
            background->setPixmap(
                getPixmap(NoteLook::backImage(colorName), background->width(), background->height()));
            showImage(colour->button, true);
            showImage("CloseButton", colorName == QLatin1String("GRAY"));
            counter->setStyleSheet(QLatin1String(colour->counterStyle));
        }
    } else {
        showImage("TagButton", true);
        setVisibleColorButton(false);
        setVisibleTagButton(true);
        if (const NoteLook::Tag* tag = NoteLook::tag(tagName))
            showImage(tag->button, true);
    }

    // Setting the text again draws all of it in the typing colour.
    applyTypingColour();
    editor->setPlainText(editor->toPlainText());
    if (hadText) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(qMin(caret, static_cast<int>(editor->toPlainText().size())));
        editor->setTextCursor(cursor);
    }
}

void UiNoteWindowAdvanced::onTextChanged()
{
    applyTypingColour();
    const QString text = editor->toPlainText();
    // Counted at every change, also when the last line feed went: the Return rule reads it.
    lineFeeds = NoteText::lineFeeds(text);
    countedLength = NoteText::countedLength(text);
    if (countedLength <= NoteText::maxCountedLength) {
        noteText = text;
        counter->setText(QString::number(NoteText::maxCountedLength - countedLength));
        return;
    }
    const int caret = editor->textCursor().position();
    const QString kept = NoteText::fittingStart(text);
    editor->setPlainText(kept); // runs this again, which takes the kept text and counts it
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(qMin(caret, static_cast<int>(kept.size())));
    editor->setTextCursor(cursor);
}

void UiNoteWindowAdvanced::applyTypingColour()
{
    // With a selection the colour also goes onto the selected text, a change of the document that
    // must not count as a change of the note (it would run onTextChanged again from within).
    const QSignalBlocker quiet(editor);
    editor->setTextColor(textColour);
}

bool UiNoteWindowAdvanced::keyRefused(const QKeyEvent& event) const
{
    const int key = event.key();
    if (isReturn(key) && !editor->toPlainText().isEmpty())
        return NoteText::lineFeedRefused(countedLength, lineFeeds);
    return !isEditingKey(key) && countedLength >= NoteText::maxCountedLength;
}

bool UiNoteWindowAdvanced::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor)
        return UiFreeWindow::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && keyRefused(*static_cast<QKeyEvent*>(event))) {
        if (!shakeTimer.isActive())
            startShake();
        return true;
    }
    if (event->type() == QEvent::InputMethodQuery && !inInputMethodQuery &&
        editor->textCursor().position() == 0 && !noteText.isEmpty()) {
        // Typing at the very start takes the format of the start: keep it in the note's colour.
        inInputMethodQuery = true;
        editor->moveCursor(QTextCursor::Start);
        applyTypingColour();
        inInputMethodQuery = false;
    }
    return UiFreeWindow::eventFilter(watched, event);
}

void UiNoteWindowAdvanced::startShake()
{
    // Taken now, not at load: the window may have been rescaled to another screen since.
    counterRest = counter->pos();
    shakeStartMs = clock();
    shakeTimer.start();
}

void UiNoteWindowAdvanced::timerAction()
{
    const std::optional<int> offset = CounterShake::offsetAt(clock() - shakeStartMs);
    if (!offset) {
        shakeTimer.stop();
        counter->move(counterRest);
        return;
    }
    counter->move(counterRest.x() + *offset, counterRest.y());
}

void UiNoteWindowAdvanced::stlButtonColorClicked()
{
    const QString name = sender() ? sender()->property(colorNameProperty).toString() : QString();
    if (name.isEmpty())
        return;
    colorName = name;
    updateUi();
}

void UiNoteWindowAdvanced::stlButtonTagClicked()
{
    const QString name = sender() ? sender()->property(tagNameProperty).toString() : QString();
    tagName = name == tagName ? QString() : name; // the current tag's button takes the tag away
    updateUi();
}

void UiNoteWindowAdvanced::stlButtonColorModeClicked()
{
    colorMode = true;
    updateUi();
}

void UiNoteWindowAdvanced::stlButtonTagModeClicked()
{
    colorMode = false;
    updateUi();
}

void UiNoteWindowAdvanced::setVisibleColorButton(bool visible)
{
    for (const NoteLook::Colour& colour : NoteLook::colours) {
        if (QWidget* button = getControlByName(QLatin1String(colour.button)))
            button->setVisible(visible);
    }
}

void UiNoteWindowAdvanced::setVisibleTagButton(bool visible)
{
    for (const NoteLook::Tag& tag : NoteLook::tags) {
        if (QWidget* button = getControlByName(QLatin1String(tag.button)))
            button->setVisible(visible);
    }
}

void UiNoteWindowAdvanced::stlButtonValidationClicked()
{
    close();
    emit closed();
}

void UiNoteWindowAdvanced::stlButtonCloseClicked()
{
    noteText.clear();
    close();
    emit closed();
}

} // namespace Plivora::Advanced
