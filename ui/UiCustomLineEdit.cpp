/*
 * Implements the focus-dependent look of the line edit. Each focus change swaps between two fixed
 * style sheets that differ only in text colour, then emits focused with the new state. clearFocus
 * also restyles and emits by hand. If the widget had focus, the base focusOutEvent has already
 * emitted once, so listeners then receive focused(false) twice.
 */
#include "ui/UiCustomLineEdit.h"

const char* const UiCustomLineEdit::kFocusedStyle =
    "QLineEdit { color: black; selection-color: black; border : 0px ; background-color: rgba(0, 0, 0, 0%) ; "
    "padding-left: 3px;}";
const char* const UiCustomLineEdit::kUnfocusedStyle = "QLineEdit { color: rgb(160,160,160); selection-color: "
                                                      "black; border : 0px ; background-color: rgba(0, 0, "
                                                      "0, 0%) ; padding-left: 3px;}";

UiCustomLineEdit::UiCustomLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // ClickFocus keeps Tab from moving into the field.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

void UiCustomLineEdit::clearFocus()
{
    QLineEdit::clearFocus();
    setCursor(Qt::IBeamCursor);
    setStyleSheet(QLatin1String(kUnfocusedStyle));
    emit focused(false);
}

void UiCustomLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    setStyleSheet(QLatin1String(kFocusedStyle));
    emit focused(true);
}

void UiCustomLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setStyleSheet(QLatin1String(kUnfocusedStyle));
    emit focused(false);
}
