#pragma once

#include <QLineEdit>

// A borderless line edit that greys its text while it has no focus and tells when it gains
// or loses the focus. It takes the focus only by mouse click. GUI thread only.
class UiCustomLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    static const char* const kFocusedStyle;
    static const char* const kUnfocusedStyle;

    explicit UiCustomLineEdit(QWidget* parent = nullptr);

    // Drops the focus and shows the unfocused look; emits focused(false).
    void clearFocus();

signals:
    void focused(bool pIsFocused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
