#pragma once

#include "meeting/UiNoteWindowAdvanced.h"
#include "ui/UiCustomButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaEnum>
#include <QTextEdit>
#include <QtTest>

// A shown note window on a clock that moves only when the test moves it, with the user's hands:
// clicks on the described buttons, keys and pastes into the text.
struct NoteWindowFixture
{
    qint64 nowMs = 0;
    Plivora::Advanced::UiNoteWindowAdvanced window;
    QTextEdit* editor = window.getControl<QTextEdit>("MainText");
    QLabel* counter = window.getControl<QLabel>("CharacterCounter");

    NoteWindowFixture()
    {
        window.setClock([this] { return nowMs; });
        window.show();
    }

    UiCustomButton* button(const QString& name) const { return window.getControl<UiCustomButton>(name); }
    void click(const QString& name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Each character is one key: "\n" is Return, "\b" Backspace.
    void type(const QString& keys) const
    {
        for (const QChar c : keys) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(editor, Qt::Key_Return);
            else if (c == QLatin1Char('\b'))
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClick(editor, c.toLatin1());
        }
    }
    // Keys by name: "Left", "Delete".
    void press(const QStringList& names) const
    {
        const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
        for (const QString& name : names)
            QTest::keyClick(editor, Qt::Key(keys.keyToValue(("Key_" + name).toLatin1().constData())));
    }
    void paste(const QString& text) const
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
};
