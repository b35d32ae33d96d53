#include "meeting/UiWebWindowAdvanced.h"

#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>

namespace Plivora::Advanced {

namespace {
const QStringList recognisedSchemes = {
    QStringLiteral("https"),    QStringLiteral("http"),   QStringLiteral("ftp"),    QStringLiteral("file"),
    QStringLiteral("news"),     QStringLiteral("nntp"),   QStringLiteral("telnet"), QStringLiteral("wais"),
    QStringLiteral("prospero"), QStringLiteral("gopher"), QStringLiteral("mailto"),
};

bool isSchemeWithoutAccentCheck(const QString& scheme)
{
    return scheme.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

bool holdsRefusedCharacter(const QString& part)
{
    static const QRegularExpression refused(QStringLiteral("[ \\\\<>*]"));
    return part.contains(refused);
}

// Only these 19 lower-case letters: the upper-case forms pass.
bool holdsAccentedLetter(const QString& part)
{
    static const QRegularExpression accented(QStringLiteral("[àâäãçéèêëîìïõòôöùûü]"));
    return part.contains(accented);
}
} // namespace

UiWebWindowAdvanced::UiWebWindowAdvanced(QWidget*) : UiFreeWindow(nullptr)
{
    setObjectName(QStringLiteral("PlivoraWidgetForm"));
    // Closing it ends a note or a link, never the client, even with no other window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setUiName(QStringLiteral("UiWebWindowAdvanced"));
    loadUi();
}

UiWebWindowAdvanced::~UiWebWindowAdvanced()
{
    // The field outlives this part of the window: hiding a shown window on its way out takes the
    // focus from the field, whose report must not reach a window that is no longer one.
    if (field)
        disconnect(field, nullptr, this, nullptr);
}

bool UiWebWindowAdvanced::validateUrl(const QString& text)
{
    const QString part = text.left(text.indexOf(QLatin1Char('?'))); // all of it without "?"
    if (holdsRefusedCharacter(part))
        return false;
    const int slashes = part.indexOf(QLatin1String("//"));
    if (slashes > 0) {
        const QString beforeSlashes = part.left(slashes);
        if (!beforeSlashes.endsWith(QLatin1Char(':')))
            return false;
        if (beforeSlashes != QLatin1String(":")) {
            const QString scheme = beforeSlashes.chopped(1);
            if (!recognisedSchemes.contains(scheme, Qt::CaseInsensitive))
                return false;
            if (isSchemeWithoutAccentCheck(scheme))
                return true;
        }
    }
    return !holdsAccentedLetter(part);
}

void UiWebWindowAdvanced::onUiLoaded()
{
    field = getControl<UiCustomLineEdit>(QStringLiteral("UrlText"));
    validButton = getControl<UiCustomButton>(QStringLiteral("ValidButton"));
    errorLabel = getControl<QLabel>(QStringLiteral("ErrorLabel"));
    if (!field || !validButton || !errorLabel) {
        qWarning("web link window: the description lacks its field, validate button or error label");
        return;
    }
    field->setPlaceholderText(QLatin1String(placeholderAddress));
    connect(field, &UiCustomLineEdit::focused, this, &UiWebWindowAdvanced::onUrlFocusChanged);
    connect(field, &QLineEdit::textChanged, this, &UiWebWindowAdvanced::onTextChanged);
    errorLabel->setText(tr("Invalid URL"));
    errorLabel->hide();
    updateState(); // an empty field from the start: nothing to validate
}

void UiWebWindowAdvanced::reset()
{
    if (!field)
        return;
    field->clear();
    field->clearFocus();
}

void UiWebWindowAdvanced::updateState()
{
    if (!field)
        return;
    const QString text = field->text().trimmed();
    const bool valid = !text.isEmpty() && validateUrl(text);
    validButton->setEnabled(valid);
    errorLabel->setVisible(!text.isEmpty() && !valid);
}

void UiWebWindowAdvanced::onTextChanged(const QString&)
{
    updateState();
}

void UiWebWindowAdvanced::onUrlFocusChanged(bool)
{
    updateState();
}

void UiWebWindowAdvanced::stlButtonValidationClicked()
{
    if (!field)
        return;
    // Only a link that passes leaves the window, however this slot is reached.
    const QString text = field->text().trimmed();
    if (text.isEmpty() || !validateUrl(text))
        return;
    url = text;
    close();
    emit closed();
}

void UiWebWindowAdvanced::stlButtonClearClicked()
{
    if (!field)
        return;
    field->clear();
    field->clearFocus();
}

void UiWebWindowAdvanced::stlButtonCloseClicked()
{
    url.clear();
    if (field) {
        field->clear();
        field->clearFocus();
    }
    close();
    emit closed();
}

void UiWebWindowAdvanced::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && validButton && validButton->isEnabled()) {
        stlButtonValidationClicked();
        return;
    }
    event->ignore();
}

} // namespace Plivora::Advanced
