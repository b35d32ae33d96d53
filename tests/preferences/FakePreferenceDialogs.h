#pragma once

#include "preferences/PreferenceDialogs.h"

#include <QStringList>

// Answers the configuration window's dialogs with what the test set, and notes each dialog as
// "kind: title" (and the filter or text) in the order the window opened them.
class FakePreferenceDialogs final : public PreferenceDialogs
{
public:
    struct Answers
    {
        QString folder;
        QString file;
        QStringList opened;
    };
    explicit FakePreferenceDialogs(Answers& answers) : answers(answers) {}

    QString chooseFolder(QWidget*, const QString& title) override
    {
        answers.opened << QStringLiteral("folder: ") + title;
        return answers.folder;
    }
    QString chooseFile(QWidget*, const QString& title, const QString& filter) override
    {
        answers.opened << QStringLiteral("file: ") + title + QStringLiteral(" | ") + filter;
        return answers.file;
    }
    void inform(QWidget*, const QString& title, const QString& text) override
    {
        answers.opened << QStringLiteral("information: ") + title + QStringLiteral(" | ") + text;
    }

private:
    Answers& answers;
};
