#pragma once

#include "meeting/ToolbarDialogs.h"

#include <QStringList>

#include <memory>

// Answers the toolbar's dialogs as the test says and records what they were asked. The state is
// shared, so that the test still reads it once the toolbar owns the dialogs.
class RecordingDialogs final : public ToolbarDialogs
{
public:
    struct State
    {
        QStringList openAnswer; // the files "chosen"
        QString saveAnswer;     // the path "chosen" (empty: cancelled)
        QStringList asked;      // "open|title|folder|filter", "save|title|proposal|filter"
        QStringList messages;   // "title|text"
    };

    explicit RecordingDialogs(std::shared_ptr<State> state) : state(std::move(state)) {}

    QStringList openFileNames(QWidget*, const QString& title, const QString& folder,
                              const QString& filter) override
    {
        state->asked << QStringList{"open", title, folder, filter}.join('|');
        return state->openAnswer;
    }
    QString saveFileName(QWidget*, const QString& title, const QString& proposedPath,
                         const QString& filter) override
    {
        state->asked << QStringList{"save", title, proposedPath, filter}.join('|');
        return state->saveAnswer;
    }
    void showMessage(QWidget*, const QString& title, const QString& text) override
    {
        state->messages << title + '|' + text;
    }

private:
    std::shared_ptr<State> state;
};
