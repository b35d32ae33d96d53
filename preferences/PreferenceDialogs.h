#pragma once

#include <QString>

class QWidget;

// The system dialogs that the configuration window opens. Tests answer in their place; the
// system ones block in their own event loop until the user answers. GUI thread only.
class PreferenceDialogs
{
public:
    virtual ~PreferenceDialogs() = default;

    // A folder, starting in "/home", folders only, links not resolved; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title) = 0;
    // A file, starting in "/home", with the filter preselected; empty when cancelled.
    virtual QString chooseFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    // An information box with an OK button.
    virtual void inform(QWidget* parent, const QString& title, const QString& text) = 0;
};

class SystemPreferenceDialogs final : public PreferenceDialogs
{
public:
    QString chooseFolder(QWidget* parent, const QString& title) override;
    QString chooseFile(QWidget* parent, const QString& title, const QString& filter) override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
};
