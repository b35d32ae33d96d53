#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// The modal dialogs and message boxes of the meeting toolbar, behind one interface so that tests
// answer them without a modal loop. GUI thread only; each call returns when the user has answered.
class ToolbarDialogs
{
public:
    virtual ~ToolbarDialogs() = default;
    // Several existing files; empty when cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                      const QString& filter) = 0;
    // A path to write; empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& proposedPath,
                                 const QString& filter) = 0;
    // A message with an OK button.
    virtual void showMessage(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The toolkit's file dialogs and message boxes.
std::unique_ptr<ToolbarDialogs> createToolbarDialogs();
