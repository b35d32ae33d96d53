#pragma once

#include "ui/UiFreeWindow.h"

#include <QString>

class QLabel;
class UiCustomButton;
class UiCustomLineEdit;

namespace Plivora::Advanced {

// The small window in which the user types a web link for the room. The link is checked as it is
// typed: the validate button (and Return) works only for a link that passes, and "Invalid URL"
// shows under a text that fails. Validating or closing hides the window and emits closed(); the
// link stays only when validated, and the toolbar then sends getUrl(). Created once and hidden
// between uses. GUI thread only.
class UiWebWindowAdvanced : public UiFreeWindow
{
    Q_OBJECT

public:
    // A neutral example, never a real site.
    static constexpr const char* placeholderAddress = "https://www.example.com";

    // A top-level window: the parent is not used.
    explicit UiWebWindowAdvanced(QWidget* parent = nullptr);
    ~UiWebWindowAdvanced() override;

    // Empties the field and takes the focus from it.
    void reset();
    // The validated link, trimmed; empty when the window was closed without validating.
    QString getUrl() const { return url; }

    // Whether the text may go to the room as a link: no blank, "\", "<", ">" or "*" before the
    // first "?"; a scheme before "//" must be one the room knows; and no lower-case accented
    // letter, except after "ftp://" or "file://". Uses no state of any window.
    static bool validateUrl(const QString& text);

    void onUiLoaded() override;

signals:
    void closed();

public slots:
    void stlButtonValidationClicked();
    void stlButtonCloseClicked();
    void stlButtonClearClicked();
    void onTextChanged(const QString& text);
    void onUrlFocusChanged(bool focused);
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateState();

    UiCustomLineEdit* field = nullptr;
    UiCustomButton* validButton = nullptr;
    QLabel* errorLabel = nullptr;
    QString url;
};

} // namespace Plivora::Advanced
