#pragma once

#include "platform/InputBackend.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// An input backend that records what it is asked to post, one line per event, and plays a
// pointer and a keyboard layout that the test sets. The lines are shared with the test
// through `log`, so they stay readable after the backend has been handed over.
class RecordingInputBackend : public InputBackend
{
public:
    struct Log
    {
        QStringList events;
        QPointF pointer;
        std::vector<KeyboardLayoutKey> layout;
        int layoutReads = 0;
    };

    explicit RecordingInputBackend(std::shared_ptr<Log> sharedLog) : log(std::move(sharedLog)) {}

    QPointF pointerPosition() override { return log->pointer; }

    void postPointerEvent(const PointerEvent& event) override
    {
        log->pointer = event.position;
        QString line = QStringLiteral("%1 %2 %3,%4")
                           .arg(typeName(event.type), buttonName(event.button))
                           .arg(event.position.x())
                           .arg(event.position.y());
        if (event.clickState != 1) {
            line += QStringLiteral(" click %1").arg(event.clickState);
        }
        log->events << line;
    }

    void postScrollEvent(const ScrollEvent& event) override
    {
        log->events << QStringLiteral("scroll %1").arg(event.lines);
    }

    void postKeyEvent(const KeyEvent& event) override
    {
        QString line =
            event.direction == KeyDirection::Down ? QStringLiteral("down ") : QStringLiteral("up ");
        switch (event.kind) {
        case KeyKind::Special:
            line += QStringLiteral("special:") + specialName(event.special);
            break;
        case KeyKind::LayoutKey:
            line += QStringLiteral("key:%1").arg(event.keyCode);
            break;
        case KeyKind::Character:
            line += QStringLiteral("char:%1").arg(int(event.character), 4, 16, QLatin1Char('0'));
            break;
        }
        if (event.modifiers & ShiftModifier) {
            line += QStringLiteral(" shift");
        }
        if (event.modifiers & AlternateModifier) {
            line += QStringLiteral(" alternate");
        }
        if (event.modifiers & CommandModifier) {
            line += QStringLiteral(" command");
        }
        log->events << line;
    }

    std::vector<KeyboardLayoutKey> keyboardLayout() override
    {
        ++log->layoutReads;
        return log->layout;
    }

private:
    static QString typeName(PointerEventType type)
    {
        switch (type) {
        case PointerEventType::LeftDown:
            return QStringLiteral("left-down");
        case PointerEventType::LeftUp:
            return QStringLiteral("left-up");
        case PointerEventType::RightDown:
            return QStringLiteral("right-down");
        case PointerEventType::RightUp:
            return QStringLiteral("right-up");
        case PointerEventType::Moved:
            return QStringLiteral("moved");
        case PointerEventType::LeftDragged:
            return QStringLiteral("left-dragged");
        case PointerEventType::RightDragged:
            return QStringLiteral("right-dragged");
        case PointerEventType::OtherDown:
            return QStringLiteral("other-down");
        case PointerEventType::OtherUp:
            return QStringLiteral("other-up");
        case PointerEventType::OtherDragged:
            return QStringLiteral("other-dragged");
        }
        return QStringLiteral("?");
    }

    static QString buttonName(PointerButton button)
    {
        switch (button) {
        case PointerButton::Left:
            return QStringLiteral("left");
        case PointerButton::Right:
            return QStringLiteral("right");
        case PointerButton::Center:
            return QStringLiteral("center");
        }
        return QStringLiteral("?");
    }

    static QString specialName(SpecialKey key)
    {
        switch (key) {
        case SpecialKey::Backspace:
            return QStringLiteral("backspace");
        case SpecialKey::Tab:
            return QStringLiteral("tab");
        case SpecialKey::KeypadEnter:
            return QStringLiteral("keypad-enter");
        case SpecialKey::Escape:
            return QStringLiteral("escape");
        case SpecialKey::LeftArrow:
            return QStringLiteral("left-arrow");
        case SpecialKey::UpArrow:
            return QStringLiteral("up-arrow");
        case SpecialKey::RightArrow:
            return QStringLiteral("right-arrow");
        case SpecialKey::DownArrow:
            return QStringLiteral("down-arrow");
        case SpecialKey::ForwardDelete:
            return QStringLiteral("forward-delete");
        }
        return QStringLiteral("?");
    }

    std::shared_ptr<Log> log;
};
